// The named objects every account shares that a scan needs, and what the scan says when one is not to be had.
#include "scan_shared_objects.h"

#include <functional>
#include <utility>

#include "platform/root.h"
#include "platform/sync/last_error.h"
#include "platform/sync/named_semaphore.h"
#include "platform/sync/shared_namespace.h"
#include "platform/text.h"
#include "platform/win_error.h"
#include "shared_objects.h"
#include "support/util/device_on.h"

namespace pw::scan {

namespace {

namespace sync = platform::sync;

std::string SharedFolder() { return (platform::AreaFolder(platform::Area::Objects) / "global").string(); }

std::string MissingText() {
  return "the scanner's shared objects are missing from " + SharedFolder() +
         ": root makes them when it installs the scanner and at every boot; run `sudo pw5150-devinstall objects` "
         "to make them now";
}

std::string MissingObjectText(const std::string& name) {
  return "the scanner's shared object " + name + " is missing from " + SharedFolder() +
         ": root makes it when it installs the scanner and at every boot; run `sudo pw5150-devinstall objects` "
         "to make it now";
}

std::string RefusedText() {
  return "the folder of shared objects " + SharedFolder() +
         " is refused: it must be root's and writable by root alone (root makes it again at the next boot)";
}

}  // namespace

std::string MissingSharedObjects(const std::string& device_path) {
  const sync::SharedNamespaceRole role = sync::SharedNamespaceRoleOfThisProcess();
  switch (role) {
    case sync::SharedNamespaceRole::Missing: return MissingText();
    case sync::SharedNamespaceRole::Refused: return RefusedText();
    case sync::SharedNamespaceRole::Maker:
    case sync::SharedNamespaceRole::Opener: break;
  }
  const devinstall::SharedObjectNames names = devinstall::SharedObjectsOf(device_path);
  // The two locks opened as the drivers open them: one of another kind, or an
  // event or semaphore that is no lock, the drivers refuse, and so is it named here.
  sync::EventOptions access{sync::ResetMode::Auto, true, sync::SignalRights::Everyone};
  access.lock_like = true;
  const std::pair<std::string, std::function<bool()>> locks[] = {
      {names.device_lock,
       [&] { return sync::NamedSemaphore::Create(names.device_lock, {1, 1, sync::SignalRights::Everyone}).IsValid(); }},
      {names.access_lock, [&] { return sync::NamedEvent::Create(names.access_lock, access).IsValid(); }},
  };
  for (const auto& [name, open] : locks) {
    if (open()) continue;
    const std::uint32_t error = sync::LastError();
    if (error == win::ERROR_FILE_NOT_FOUND) return MissingText();
    if (error == win::ERROR_INVALID_HANDLE || error == win::ERROR_INVALID_DATA) {
      return "the shared object " + name + " in " + SharedFolder() +
             " is not what the stack makes (another kind of object, or no lock): root makes it anew with `sudo "
             "pw5150-devinstall objects`";
    }
    return "cannot open the shared object " + name + " in " + SharedFolder() + " (error " + std::to_string(error) + ")";
  }
  // Opened only to see it there: one of another kind under the name is there too.
  if (role == sync::SharedNamespaceRole::Opener && !sync::NamedEvent::Open(names.online_event, sync::Access::Synchronize) &&
      sync::LastError() == win::ERROR_FILE_NOT_FOUND) {
    return MissingText();
  }
  return {};
}

std::string MissingOnlineEvent(const std::string& device_path) {
  const std::string name = devinstall::SharedObjectsOf(device_path).online_event;
  if (name.empty() || sync::NamedEvent::Open(name, sync::Access::Synchronize) ||
      sync::LastError() != win::ERROR_FILE_NOT_FOUND) {
    return {};
  }
  // Named as it lies in the shared folder, which the text names.
  return MissingObjectText(name.substr(name.find('\\') + 1));
}

OnlineEvent HoldOnlineEvent(const std::string& device_path) {
  OnlineEvent held;
  const auto path = platform::Utf8ToUtf16(device_path);
  const auto name = path ? support::DeviceOnEventName(*path) : std::nullopt;
  if (!name) {
    held.failure = "cannot create the device-online event for " + device_path;
    return held;
  }
  sync::EventOptions online;
  online.initially_set = true;
  online.rights = sync::SignalRights::OwnerOnly;  // the HAL's word: this process alone may signal it
  held.event = sync::NamedEvent::Create(*name, online);
  if (held.event) return held;
  std::uint32_t error = sync::LastError();
  if (error == win::ERROR_ACCESS_DENIED) {
    // Root's event, which only root may set: waiting on it is all the driver does.
    held.event = sync::NamedEvent::Open(*name, sync::Access::Synchronize);
    if (held.event) return held;
    error = sync::LastError();
  }
  if (error == win::ERROR_FILE_NOT_FOUND) {
    held.failure = MissingText();
  } else if (error == win::ERROR_ACCESS_DENIED) {
    held.failure = RefusedText();
  } else {
    held.failure = "cannot create the device-online event for " + device_path + " (error " + std::to_string(error) + ")";
  }
  return held;
}

}  // namespace pw::scan
