// Which installed still-image devices are attached, and what changed between two looks.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace pw::platform::service {

struct WatchedDevice {
  std::string path;  // `SymbolicName` as stored
  bool attached = false;
  bool simulated = false;
};

// Keyed by the path in lower case: the same device under another letter case is
// one device, as the service's matching rule sees it.
using DevicePresence = std::map<std::string, WatchedDevice>;

struct DeviceChange {
  std::uint32_t event_type;  // kDeviceArrival or kDeviceRemoveComplete
  std::string path;
};

// Probes every installed device. A probe that finds the device there but not
// answering keeps the state of the previous look (a device that is busy or
// slow has not left); a device seen for the first time that way is not counted
// as attached until it answers. When the class key cannot be read for another
// reason than its absence, nothing is known and the previous look stands.
DevicePresence LookAtDevices(const DevicePresence& previous);

// The arrivals and removals that lead from `before` to `after`; a device that
// was attached and is no longer installed has gone away.
std::vector<DeviceChange> CompareLooks(const DevicePresence& before, const DevicePresence& after);

}  // namespace pw::platform::service
