// The process's use of the shared attach count.
#include "life_cycle/attach_count.h"

#include <memory>
#include <mutex>
#include <exception>
#include <unistd.h>

#include "life_cycle/shared_counter.h"
#include "platform/root.h"

namespace pw::engine {

namespace {

constexpr const char* kAttachCountFile = "PW5150.Shared";

std::mutex g_mutex;
std::unique_ptr<SharedCounter> g_counter;  // while this process counts itself
bool g_attached = false;
// A forked child inherits the attachment without being counted; only the
// process that attached gives its count back.
pid_t g_attached_pid = 0;

std::unique_ptr<SharedCounter> OpenCounter() {
  std::filesystem::path folder;
  try {
    folder = platform::EnsureAreaFolder(platform::Area::Objects);
  } catch (const std::exception&) {
    return nullptr;  // no objects area: the count is not kept
  }
  auto counter = std::make_unique<SharedCounter>(folder / kAttachCountFile);
  if (!counter->valid()) return nullptr;
  return counter;
}

}  // namespace

void AttachProcess() {
  std::lock_guard lock(g_mutex);
  if (g_attached) return;
  g_attached = true;
  g_attached_pid = ::getpid();
  g_counter = OpenCounter();
  if (g_counter) g_counter->Add(1);
}

void DetachProcess() {
  std::lock_guard lock(g_mutex);
  if (!g_attached) return;
  g_attached = false;
  if (g_counter && g_attached_pid == ::getpid()) g_counter->Add(-1);
  g_counter.reset();
}

std::int32_t AttachCount() {
  std::lock_guard lock(g_mutex);
  if (g_counter) return g_counter->Load();
  // Not attached (or no shared count): read what the others keep.
  std::unique_ptr<SharedCounter> counter = OpenCounter();
  return counter ? counter->Load() : 0;
}

}  // namespace pw::engine
