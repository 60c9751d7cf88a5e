// Building and parsing still-image device interface paths.
#include "platform/stillimage/device_path.h"
#include "platform/text.h"

#include <cstdio>

namespace pw::platform::stillimage {

namespace {

constexpr std::string_view kPrefix = "\\\\?\\usb#vid_";

// ASCII-only lowering, independent of the locale.
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Exactly four hexadecimal digits.
std::optional<std::uint16_t> ParseHex4(std::string_view text) {
  if (text.size() != 4) return std::nullopt;
  std::uint16_t value = 0;
  for (char c : text) {
    const char l = Lower(c);
    int digit;
    if (l >= '0' && l <= '9') {
      digit = l - '0';
    } else if (l >= 'a' && l <= 'f') {
      digit = l - 'a' + 10;
    } else {
      return std::nullopt;
    }
    // Four digits cannot exceed 0xFFFF, so the value never wraps. For example, "04B8" gives 4*256
    // + 11*16 + 8 = 1208.
    value = static_cast<std::uint16_t>(value * 16 + digit);
  }
  return value;
}

}  // namespace

// The serial must be non-empty, at most kMaxSerialLength long, and printable ASCII without spaces.
// The listed characters are refused as well, '#' among them, which separates the path's fields.
bool IsValidSerial(std::string_view serial) {
  if (serial.empty() || serial.size() > kMaxSerialLength) return false;
  for (char c : serial) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte >= 0x7F) return false;
    switch (c) {
      case '#': case '\\': case '/': case ',': case '?': case '*':
        return false;
      default:
        break;
    }
  }
  return true;
}

// Returns empty for an invalid serial. Ids are lower-case hex: vendor 0x04B8, product 0x0001 and
// serial "A1" give the prefix, then "04b8&pid_0001#A1#", then the class.
std::string BuildDevicePath(const UsbAddress& address) {
  if (!IsValidSerial(address.serial)) return {};
  char ids[32];
  std::snprintf(ids, sizeof ids, "%04x&pid_%04x#", address.vendor_id, address.product_id);
  std::string path(kPrefix);
  path += ids;
  path += address.serial;
  path += '#';
  path += kInterfaceClass;
  return path;
}

std::optional<UsbAddress> ParseDevicePath(std::string_view path) {
  // \\?\usb#vid_XXXX&pid_XXXX#SERIAL#{class}
  if (path.size() < kPrefix.size() || !platform::EqualsIgnoringCase(path.substr(0, kPrefix.size()), kPrefix)) {
    return std::nullopt;
  }
  std::string_view rest = path.substr(kPrefix.size());
  // 14 characters are needed: four hex digits, "&pid_" (five), four hex digits and '#'.
  if (rest.size() < 14) return std::nullopt;
  const auto vendor = ParseHex4(rest.substr(0, 4));
  if (!vendor || !platform::EqualsIgnoringCase(rest.substr(4, 5), "&pid_")) return std::nullopt;
  const auto product = ParseHex4(rest.substr(9, 4));
  if (!product || rest[13] != '#') return std::nullopt;
  rest = rest.substr(14);
  // The first '#' ends the serial. Everything after it must equal the class in full, ignoring
  // case, so trailing text fails the parse.
  const std::size_t hash = rest.find('#');
  if (hash == std::string_view::npos) return std::nullopt;
  const std::string_view serial = rest.substr(0, hash);
  if (!IsValidSerial(serial) || !platform::EqualsIgnoringCase(rest.substr(hash + 1), kInterfaceClass)) {
    return std::nullopt;
  }
  return UsbAddress{*vendor, *product, std::string(serial)};
}

// Upper-case hex here, unlike the lower case BuildDevicePath writes.
std::string HardwareId(std::uint16_t vendor_id, std::uint16_t product_id) {
  char text[32];
  std::snprintf(text, sizeof text, "USB\\VID_%04X&PID_%04X", vendor_id, product_id);
  return text;
}

// Every character that is not an ASCII letter or digit is dropped, so paths that differ only in
// punctuation or separators give the same name.
std::string AccessLockName(std::string_view device_path) {
  std::string name = "Global\\CVDrv2006ACCESS";
  for (const char c : device_path) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) name += c;
  }
  return name;
}

// Returns empty for an invalid serial. Otherwise, for example, "USB\VID_04B8&PID_0001\A1".
std::string DeviceInstanceId(const UsbAddress& address) {
  if (!IsValidSerial(address.serial)) return {};
  return HardwareId(address.vendor_id, address.product_id) + "\\" + address.serial;
}

}  // namespace pw::platform::stillimage
