// Device interface paths of still-image devices: \\?\usb#vid_xxxx&pid_xxxx#SERIAL#{class}.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include "platform/layer_namespaces.h"

namespace pw::platform::stillimage {

// The still-image device interface class, in the lower-case form device paths carry.
inline constexpr std::string_view kInterfaceClass = "{6bdd1fc6-810f-11d0-bec7-08002be2092f}";

// A USB device as the stack names it: vendor id, product id and serial-number string.
struct UsbAddress {
  std::uint16_t vendor_id = 0;
  std::uint16_t product_id = 0;
  std::string serial;  // UTF-8; see IsValidSerial
  bool operator==(const UsbAddress&) const = default;
};

// Longest serial a path may carry: the simulated scanner's wire record holds 63
// UTF-16 units and a NUL, and the serial must stay one file-name component.
inline constexpr std::size_t kMaxSerialLength = 63;

// A serial fits a device path when it has 1 to kMaxSerialLength printable ASCII
// characters and none of '#' (the path's separator), '\', '/', ',', '?', '*' or
// a blank: those would let the serial change how the path, the instance id or
// the named objects built from it are read.
bool IsValidSerial(std::string_view serial);

// "\\?\usb#vid_04c5&pid_1234#SERIAL#{6bdd1fc6-810f-11d0-bec7-08002be2092f}": ids in
// four lower-case hexadecimal digits (other modules search for "vid_" followed
// by exactly that), the serial as it is. The same device always gets the same
// path, so it stays stable across replugs. Empty when the serial is not valid.
std::string BuildDevicePath(const UsbAddress& address);

// Reads a path of that form back; the prefix, the "vid_"/"pid_" words, the hex
// digits and the class compare without regard to letter case, the serial is
// kept as written. nullopt for any other text.
std::optional<UsbAddress> ParseDevicePath(std::string_view path);

// "USB\VID_04C5&PID_1234": the first hardware id of the device, which the
// button-scan module searches for the model's id.
std::string HardwareId(std::uint16_t vendor_id, std::uint16_t product_id);

// "Global\CVDrv2006ACCESS" followed by every letter and digit of the device
// file name, in order: the name of the device's access lock, which every
// process and both widths derive alike for one device.
std::string AccessLockName(std::string_view device_path);

// "USB\VID_04C5&PID_1234\SERIAL": the device instance id. Empty when the serial
// is not valid.
std::string DeviceInstanceId(const UsbAddress& address);

}  // namespace pw::platform::stillimage
