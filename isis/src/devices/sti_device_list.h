// The still-image service's device list, answered from the still-image layer's present devices.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace pw::isis {

// The two texts of a device record the driver reads.
struct StiDeviceRecord {
  std::string description;  // the device's FriendlyName
  std::string port_name;    // "\\.\Usbscan" + the instance number
};

// GetDeviceList of type 0: the attached devices; nullopt when the service
// cannot be reached (the device class cannot be read).
std::optional<std::vector<StiDeviceRecord>> GetStiDeviceList();

}  // namespace pw::isis
