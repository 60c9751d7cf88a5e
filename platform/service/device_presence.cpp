// One look at the installed still-image devices, and the changes between two looks.
#include "device_presence.h"

#include <cctype>

#include "platform/service/service_control.h"
#include "platform/stillimage/device_enumerator.h"
#include "platform/win_error.h"

namespace pw::platform::service {

namespace {

std::string PresenceKey(std::string_view path) {
  std::string key(path);
  // Letters fold one byte at a time, so a multibyte character is not folded as a whole.
  for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return key;
}

}  // namespace

DevicePresence LookAtDevices(const DevicePresence& previous) {
  using stillimage::NodeStatus;
  const stillimage::Enumeration installed = stillimage::EnumerateDeviceInterfaces(stillimage::Which::All);
  // ERROR_FILE_NOT_FOUND gives an empty look, so each device attached before is reported removed;
  // any other error keeps the previous look unchanged.
  if (installed.error != win::ERROR_SUCCESS && installed.error != win::ERROR_FILE_NOT_FOUND) return previous;

  DevicePresence look;
  for (const stillimage::DeviceInterface& device : installed.devices) {
    const std::string key = PresenceKey(device.path);
    bool attached = device.status == NodeStatus::Started;
    // A device in Problem keeps its previous attached state, while a device seen for the first
    // time in Problem counts as detached.
    if (device.status == NodeStatus::Problem) {
      const auto before = previous.find(key);
      attached = before != previous.end() && before->second.attached;
    }
    WatchedDevice& entry = look[key];
    // Two instance keys of one device: it is attached when either finds it.
    if (entry.path.empty() || attached) entry.path = device.path;
    entry.attached = entry.attached || attached;
    // The key counts as simulated when any of its instances uses the simulator backend.
    entry.simulated = entry.simulated || device.backend == stillimage::Backend::Simulator;
  }
  return look;
}

std::vector<DeviceChange> CompareLooks(const DevicePresence& before, const DevicePresence& after) {
  std::vector<DeviceChange> changes;
  for (const auto& [key, old] : before) {
    const auto now = after.find(key);
    if (old.attached && (now == after.end() || !now->second.attached)) {
      // A device that is still installed is reported under its new path, and one that is gone
      // under its old path.
      changes.push_back({kDeviceRemoveComplete, now == after.end() ? old.path : now->second.path});
    }
  }
  // Every removal is listed before any arrival.
  for (const auto& [key, now] : after) {
    const auto old = before.find(key);
    if (now.attached && (old == before.end() || !old->second.attached)) changes.push_back({kDeviceArrival, now.path});
  }
  return changes;
}

}  // namespace pw::platform::service
