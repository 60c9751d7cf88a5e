// The process's use of the shared attach count.
#include "life_cycle/attach_count.h"

#include <memory>
#include <mutex>
#include <exception>

#include "life_cycle/attach_folder.h"
#include "platform/root.h"

namespace pw::engine {

namespace {

// Named after the shared data section that holds the count.
constexpr const char* kAttachFolder = "PW5150.Shared";

struct AttachState {
  std::mutex mutex;
  std::unique_ptr<AttachFolder> folder;  // while this process counts itself
  bool attached = false;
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
  std::filesystem::path folder;
  try {
    folder = platform::EnsureAreaFolder(platform::Area::Objects);
  } catch (const std::exception&) {
    return nullptr;  // no objects area: the count is not kept
  }
  auto attach_folder = std::make_unique<AttachFolder>(folder / kAttachFolder);
  if (!attach_folder->valid()) return nullptr;
  return attach_folder;
}

}  // namespace

void AttachProcess() {
  AttachState& state = State();
  std::lock_guard lock(state.mutex);
  if (state.attached) return;
  state.attached = true;
  state.folder = OpenFolder();
  if (state.folder) state.folder->Enter();
}

void DetachProcess() {
  AttachState& state = State();
  std::lock_guard lock(state.mutex);
  if (!state.attached) return;
  state.attached = false;
  // A forked child inherits the attachment without being counted for it; only
  // the process that attached removes its entry.
  if (state.folder) state.folder->Leave();
  state.folder.reset();
}

std::int32_t AttachCount() {
  AttachState& state = State();
  std::lock_guard lock(state.mutex);
  if (state.folder) return state.folder->CountLive();
  // Not attached (or no shared count): count what the others keep.
  std::unique_ptr<AttachFolder> folder = OpenFolder();
  return folder ? folder->CountLive() : 0;
}

}  // namespace pw::engine
