// The reading flag and its owner under the process-wide lock.
#include "reading_flag.h"

#include <mutex>

namespace pw::hal {

namespace {
std::mutex g_mutex;
bool g_reading = false;
const CKELHALScannerBase* g_owner = nullptr;
}  // namespace

void ReadingFlag::MarkReading(const CKELHALScannerBase* owner) {
  std::lock_guard lock(g_mutex);
  g_reading = true;
  g_owner = owner;
}

bool ReadingFlag::IsSet() {
  std::lock_guard lock(g_mutex);
  return g_reading;
}

void ReadingFlag::ClearIfOwner(const CKELHALScannerBase* owner) {
  std::lock_guard lock(g_mutex);
  if (owner != nullptr && g_owner == owner) {
    g_reading = false;
    g_owner = nullptr;
  }
}

}  // namespace pw::hal
