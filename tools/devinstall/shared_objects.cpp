// The named objects every account shares to use an installed scanner, made by root at install and at boot.
#include "shared_objects.h"

#include <utility>

#include "command_parse.h"
#include "platform/stillimage/device_path.h"
#include "platform/root.h"
#include "platform/sync/kept_object.h"
#include "platform/sync/last_error.h"
#include "platform/sync/shared_namespace.h"
#include "platform/text.h"
#include "platform/win_error.h"
#include "support/util/device_on.h"

namespace pw::devinstall {

namespace sync = platform::sync;

// Builds the three names from the parsed path, its UTF-16 form and the online event name derived
// from it. If any of these fails, all three names come back empty, which MakeSharedObjects tests
// for.
SharedObjectNames SharedObjectsOf(const std::string& device_path) {
  const auto address = stillimage::ParseDevicePath(device_path);
  const auto path = platform::Utf8ToUtf16(device_path);
  const auto online = path ? support::DeviceOnEventName(*path) : std::nullopt;
  if (!address || !online) return {};
  // The driver names its lock by the path's serial segment, which is the serial
  // as the path carries it.
  return {"Global\\PW5150LLD_" + address->serial, stillimage::AccessLockName(device_path),
          platform::Utf16ToUtf8(*online).value_or("")};
}

namespace {

// The objects area's "global" folder, named in every message so the user knows where to look.
std::string SharedFolder() { return (platform::AreaFolder(platform::Area::Objects) / "global").string(); }

// Builds a result that carries only an error and its message, with nothing remade.
SharedObjectsResult Failure(std::uint32_t error, std::string message) {
  SharedObjectsResult result;
  result.error = error;
  result.message = std::move(message);
  return result;
}

// Why this process cannot make the shared objects at all, naming the folder and
// what root does about it; empty when it can.
SharedObjectsResult FolderRefused() {
  // Maker yields error 0, which lets the caller go on. Opener and Missing both point to running
  // `objects` as root. Refused falls through to the message that adds SharedNamespaceProblem's
  // reason.
  switch (sync::SharedNamespaceRoleOfThisProcess()) {
    case sync::SharedNamespaceRole::Maker: return {};
    case sync::SharedNamespaceRole::Opener:
      return Failure(win::ERROR_ACCESS_DENIED, "the shared objects in " + SharedFolder() +
                                            " are root's to make: run `sudo pw5150-devinstall objects`");
    case sync::SharedNamespaceRole::Missing:
      return Failure(win::ERROR_ACCESS_DENIED, "the folder of shared objects " + SharedFolder() +
                                            " is missing and only root makes it: run `sudo pw5150-devinstall objects`");
    case sync::SharedNamespaceRole::Refused: break;
  }
  return Failure(win::ERROR_ACCESS_DENIED, "the folder of shared objects " + SharedFolder() + " is refused: " +
                                        sync::SharedNamespaceProblem() +
                                        "; it must be a folder of root's that root alone may write: root removes it "
                                        "and runs `sudo pw5150-devinstall objects`, which makes it anew");
}

}  // namespace

SharedObjectsResult MakeSharedObjects(const std::string& device_path) {
  const SharedObjectNames names = SharedObjectsOf(device_path);
  // An unparsed path leaves the names empty, and nothing is made.
  if (names.device_lock.empty() || names.online_event.empty()) {
    return Failure(win::ERROR_INVALID_NAME, "no shared objects can be named for " + device_path);
  }
  // The folder is checked before any object, so a refused folder gives the folder's story and not
  // a bare error from the first object.
  if (SharedObjectsResult refused = FolderRefused(); refused.error != 0) return refused;
  const sync::SemaphoreOptions lock{1, 1, sync::SignalRights::Everyone};
  // Both locks let every account signal them. The online event, made manual-reset below, may be
  // signalled only by its owner.
  sync::EventOptions access{sync::ResetMode::Auto, true, sync::SignalRights::Everyone};
  access.lock_like = true;
  const sync::EventOptions online{sync::ResetMode::Manual, true, sync::SignalRights::OwnerOnly};
  SharedObjectsResult result;
  // Made kept, each handle closing at once: they stay for the scans to come.
  const auto make = [&](const std::string& name, const auto& options) {
    std::string remade;
    if (!sync::MakeKeptObject(name, options, remade)) {
      result.error = sync::LastError();
      result.message = "cannot make " + name + " in " + SharedFolder() + " (error " + std::to_string(result.error) + ")";
      return false;
    }
    if (!remade.empty()) result.remade.push_back(name + " in " + SharedFolder() + " was not what the stack makes (" + remade + "): made anew");
    return true;
  };
  // Short-circuit order: at the first failure the rest are not attempted, so `error` is always
  // that object's error.
  if (make(names.device_lock, lock) && make(names.access_lock, access)) make(names.online_event, online);
  return result;
}

// Makes the objects device by device. A failure is reported on `err`, and the loop goes on with
// the next scanner; the exit code is 1 if any scanner failed.
int MakeAllSharedObjects(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  auto listed = InstalledScanners(args, out, err);
  // An int means InstalledScanners already finished the command, for instance with an error, and
  // its code is returned as is.
  if (const int* done = std::get_if<int>(&listed)) return *done;
  int result = 0;
  for (const auto& device : std::get<stillimage::Enumeration>(listed).devices) {
    const SharedObjectsResult made = MakeSharedObjects(device.path);
    if (made.error != 0) {
      err << "pw5150-devinstall: " << device.instance << ": " << made.message << "\n";
      result = 1;
      continue;
    }
    // Replacement notes go to `err` even though the exit code stays 0.
    for (const std::string& remade : made.remade) err << "pw5150-devinstall: " << device.instance << ": " << remade << "\n";
    out << "shared objects of " << device.instance << "  " << device.path << "\n";
  }
  return result;
}

}  // namespace pw::devinstall
