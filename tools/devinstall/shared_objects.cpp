// The named objects every account shares to use an installed scanner, made by root at install and at boot.
#include "shared_objects.h"

#include "command_parse.h"
#include "platform/stillimage/device_path.h"
#include "platform/sync/last_error.h"
#include "platform/sync/named_event.h"
#include "platform/sync/named_semaphore.h"
#include "platform/text.h"
#include "platform/win_error.h"
#include "support/util/device_on.h"

namespace pw::devinstall {

namespace sync = platform::sync;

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

SharedObjectsResult MakeSharedObjects(const std::string& device_path) {
  const SharedObjectNames names = SharedObjectsOf(device_path);
  if (names.device_lock.empty() || names.online_event.empty()) {
    return {win::ERROR_INVALID_NAME, "no shared objects can be named for " + device_path};
  }
  sync::SemaphoreOptions lock{1, 1, sync::SignalRights::Everyone};
  lock.kept = true;
  sync::EventOptions access{sync::ResetMode::Auto, true, sync::SignalRights::Everyone};
  access.lock_like = true;
  access.kept = true;
  sync::EventOptions online{sync::ResetMode::Manual, true, sync::SignalRights::OwnerOnly};
  online.kept = true;
  // Each handle closes at once: kept objects stay for the scans to come.
  const auto failed = [](const std::string& name) -> SharedObjectsResult {
    const std::uint32_t error = sync::LastError();
    return {error, "cannot make " + name + " (error " + std::to_string(error) + ")"};
  };
  if (!sync::NamedSemaphore::Create(names.device_lock, lock)) return failed(names.device_lock);
  if (!sync::NamedEvent::Create(names.access_lock, access)) return failed(names.access_lock);
  if (!sync::NamedEvent::Create(names.online_event, online)) return failed(names.online_event);
  return {};
}

int MakeAllSharedObjects(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  auto listed = InstalledScanners(args, out, err);
  if (const int* done = std::get_if<int>(&listed)) return *done;
  int result = 0;
  for (const auto& device : std::get<stillimage::Enumeration>(listed).devices) {
    const SharedObjectsResult made = MakeSharedObjects(device.path);
    if (made.error != 0) {
      err << "pw5150-devinstall: " << device.instance << ": " << made.message << NeedsRootHint(made.error) << "\n";
      result = 1;
      continue;
    }
    out << "shared objects of " << device.instance << "  " << device.path << "\n";
  }
  return result;
}

}  // namespace pw::devinstall
