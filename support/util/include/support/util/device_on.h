// Whether the HAL service has marked a device as present.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pw::support {

// The name of the HAL service's device-online event for a device interface path:
// "Global\KEL_" + the upper-cased part from "VID_" up to the still-image interface
// class, with '&' made '_', + "_ON". nullopt when the path holds no "VID_", no
// interface class, or the class comes before "VID_".
std::optional<std::u16string> DeviceOnEventName(std::u16string_view devicePath);

// True when that event exists and is set; every failure counts as "not present".
bool IsDeviceOn(std::u16string_view devicePath);
bool IsDeviceOn(std::string_view utf8DevicePath);

}  // namespace pw::support
