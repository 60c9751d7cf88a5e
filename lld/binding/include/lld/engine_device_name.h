// How the engine is told which device to drive: serials from the device path and the registry, and the engine device name.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pw::lld {

// "\\?\usb#...": a USB device interface path (letter case ignored).
bool IsUsbDevicePath(std::u16string_view path);
// A network device: a path that is not a USB path and holds ':'. A USB serial
// may hold ':' itself, so a USB path never counts as a network device.
bool IsNetworkDevicePath(std::u16string_view path);

// The text after the first '#' that follows "pid_" up to the next '#', cut
// before its first '_'; empty when the path has no such segment.
std::u16string PathSerial(std::u16string_view path);

// The `SerialNumber` of the installed device whose `SymbolicName` equals the
// path (letter case ignored), cut before its first '_' and its first blank;
// std::nullopt when no device has one or it is empty.
std::optional<std::u16string> RegistrySerial(std::u16string_view path);

// The device's `Net_IPAddress` class-key value (empty when absent).
std::u16string NetworkAddress(std::u16string_view path);

// "usb:0x%3x:0x%3x:<serial>" (lower-case hexadecimal); with `trim`, trailing
// '0' characters go (never the first character of the name). std::nullopt when
// the serial does not convert or the name would exceed 259 characters.
std::optional<std::string> UsbEngineName(std::uint32_t vendor_id, std::uint32_t product_id,
                                         std::u16string_view serial, bool trim = false);
// "tcpip:<address>:<first>:<second>": the two connection texts are empty for this model.
std::optional<std::string> NetworkEngineName(std::u16string_view address);

}  // namespace pw::lld
