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

struct AttachState {
  std::mutex mutex;
  std::unique_ptr<SharedCounter> counter;  // while this process counts itself
  bool attached = false;
  bool counted = false;  // this process's one is in the shared count
  // A forked child inherits the attachment without being counted; only the
  // process that attached gives its count back.
  pid_t attached_pid = 0;
};

// Never destroyed: the library's detach routine runs after the exit handlers
// that destroy ordinary statics (a host that exits without unloading us), and
// possibly on whichever thread called exit.
AttachState& State() {
  static union Holder {
    Holder() : state() {}
    ~Holder() {}
    AttachState state;
  } holder;
  return holder.state;
}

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
  AttachState& state = State();
  std::lock_guard lock(state.mutex);
  if (state.attached) return;
  state.attached = true;
  state.attached_pid = ::getpid();
  state.counter = OpenCounter();
  state.counted = state.counter && state.counter->Add(1).has_value();
}

void DetachProcess() {
  AttachState& state = State();
  std::lock_guard lock(state.mutex);
  if (!state.attached) return;
  state.attached = false;
  if (state.counted && state.attached_pid == ::getpid()) state.counter->Add(-1);
  state.counted = false;
  state.counter.reset();
}

std::int32_t AttachCount() {
  AttachState& state = State();
  std::lock_guard lock(state.mutex);
  if (state.counter) return state.counter->Load();
  // Not attached (or no shared count): read what the others keep.
  std::unique_ptr<SharedCounter> counter = OpenCounter();
  return counter ? counter->Load() : 0;
}

}  // namespace pw::engine
