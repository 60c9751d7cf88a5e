// The process-wide status pairs.
#include "status/status_pair.h"

#include <atomic>

#include "status/status_table.h"

namespace pw::engine {

namespace {

// Several threads of a caller record and read the pairs (a button poll beside a
// settings read); atomics keep each value whole.
std::atomic<std::uint32_t> g_last_status{0};
std::atomic<std::uint32_t> g_last_error{0};
std::atomic<std::uint32_t> g_pending_status{0};
std::atomic<std::uint32_t> g_pending_error{0};

}  // namespace

std::uint32_t LastStatus() { return g_last_status.load(); }
std::uint32_t LastError() { return g_last_error.load(); }
std::uint32_t PendingStatus() { return g_pending_status.load(); }
std::uint32_t PendingError() { return g_pending_error.load(); }

void SetStatusPair(StatusPair pair) {
  g_last_status.store(pair.status);
  g_last_error.store(pair.error);
}

void SetErrorStatus(std::uint32_t error) { SetStatusPair({StatusForError(error), error}); }

void SetPendingPair(StatusPair pair) {
  g_pending_status.store(pair.status);
  g_pending_error.store(pair.error);
}

void ClearLastStatus() { SetStatusPair({0, 0}); }

void ClearStatusPairs() {
  ClearLastStatus();
  SetPendingPair({0, 0});
}

std::uint8_t ReportedStatus() {
  const std::uint32_t last = LastStatus();
  return static_cast<std::uint8_t>(last != 0 ? last : PendingStatus());
}

std::uint32_t ReportedError() {
  const std::uint32_t last = LastError();
  return last != 0 ? last : PendingError();
}

}  // namespace pw::engine
