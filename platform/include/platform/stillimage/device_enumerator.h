// Enumeration of the installed still-image device interfaces from their class keys.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/layer_namespaces.h"
#include "platform/stillimage/class_key.h"
#include "platform/stillimage/device_path.h"

namespace pw::platform::stillimage {

// The device node's state, as the configuration manager would report it.
enum class NodeStatus {
  NotPresent,  // installed, not attached (or the simulated scanner is not running / unplugged)
  Started,     // attached and answering
  Problem,     // attached, but the system refuses or fails to open it
};

struct DeviceInterface {
  std::string instance;            // "0000": the instance key's name
  std::string driver_key;          // "{6bdd1fc6-...}\0000" (DriverKeyName)
  std::string path;                // `SymbolicName` as stored
  UsbAddress address;              // parsed from the path
  std::string friendly_name;       // `FriendlyName`; empty when absent
  std::string device_instance_id;  // `DeviceInstanceID`; empty when absent
  std::string hardware_id;         // HardwareId(vendor, product)
  Backend backend = Backend::Libusb;
  NodeStatus status = NodeStatus::NotPresent;
};

// An instance key that was passed over, and why.
struct SkippedKey {
  std::string instance;
  std::string reason;  // e.g. "SymbolicName is missing"
};

struct Enumeration {
  std::vector<DeviceInterface> devices;  // in instance-name order
  std::vector<SkippedKey> skipped;
  // ERROR_SUCCESS, or the registry's error when the class key could not be read
  // (ERROR_FILE_NOT_FOUND when nothing was ever installed: no devices, no error
  // for callers that treat an empty list as "none").
  std::uint32_t error = 0;
};

enum class Which {
  All,      // every installed device, attached or not (status filled in)
  Present,  // only devices whose status is Started
};

// Walks the instance keys in the order of their names. A key is skipped (and
// listed in `skipped`) when its name is not four digits, or its `SymbolicName`
// is missing, not a string, or not a path of the usual form, or its backend
// value is missing or unknown. Probing status opens each device briefly.
Enumeration EnumerateDeviceInterfaces(Which which);

// The installed device whose `SymbolicName` equals `path` ignoring letter case;
// false when none. Its status is not probed (see ProbeStatus).
bool FindDeviceInterface(std::string_view path, DeviceInterface& device);

// Whether the device of an enumerated entry is attached now.
NodeStatus ProbeStatus(const DeviceInterface& device);

}  // namespace pw::platform::stillimage
