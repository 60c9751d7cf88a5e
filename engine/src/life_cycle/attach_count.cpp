// The process's use of its account's attach count.
#include "life_cycle/attach_count.h"

#include <memory>
#include <mutex>
#include <optional>
#include <unistd.h>

#include "life_cycle/attach_folder.h"
#include "life_cycle/count_folder.h"

namespace pw::engine {

namespace {

struct AttachState {
  std::mutex mutex;
  std::unique_ptr<AttachFolder> folder;  // while this process counts itself
  bool attached = false;
  pid_t entered_by = 0;  // the process whose entry is in the shared count (a forked child is not it)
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

std::unique_ptr<AttachFolder> OpenFolder() {
  std::optional<CountFolder> folder = OpenCountFolder();
  if (!folder) return nullptr;  // no folder of our own: the count is not kept
  return std::make_unique<AttachFolder>(std::move(*folder));
}

}  // namespace

void AttachProcess() {
  AttachState& state = State();
  std::lock_guard lock(state.mutex);
  if (state.attached) return;
  state.attached = true;
  state.folder = OpenFolder();
  state.entered_by = state.folder && state.folder->Enter() ? ::getpid() : 0;
}

void DetachProcess() {
  AttachState& state = State();
  std::lock_guard lock(state.mutex);
  if (!state.attached) return;
  state.attached = false;
  state.entered_by = 0;
  // A forked child inherits the attachment without being counted for it; only
  // the process that attached removes its entry.
  if (state.folder) state.folder->Leave();
  state.folder.reset();
}

std::int32_t AttachCount() {
  AttachState& state = State();
  std::lock_guard lock(state.mutex);
  if (state.attached) {
    // This process has the engine loaded: it counts, whether its account
    // keeps a shared count (and its entry there) or not.
    const std::int32_t counted = state.folder ? state.folder->CountLive() : 0;
    return state.entered_by == ::getpid() ? counted : counted + 1;
  }
  // Not attached: count what the others keep.
  std::unique_ptr<AttachFolder> folder = OpenFolder();
  return folder ? folder->CountLive() : 0;
}

}  // namespace pw::engine
