// Serials from the device path and the registry, and the engine device name built from them.
#include "lld/engine_device_name.h"

#include "platform/registry/key.h"
#include "platform/stillimage/class_key.h"
#include "platform/text.h"
#include "platform/win_error.h"
#include "support/util/c_locale.h"
#include "support/util/strings.h"

namespace pw::lld {
namespace {

// Engine names longer than this are refused rather than cut short.
constexpr std::size_t kMaxEngineName = 259;

// Only ASCII A to Z are lowered; other letters stay as they are. This keeps the length, so indexes
// found in the lowered text also fit the original.
std::u16string Lower(std::u16string_view text) {
  std::u16string out(text);
  for (char16_t& c : out) {
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  }
  return out;
}

// The text comes back unchanged when the mark is absent.
std::u16string CutAt(std::u16string text, char16_t mark) {
  const std::size_t at = text.find(mark);
  if (at != std::u16string::npos) text.resize(at);
  return text;
}

// The instance key whose SymbolicName equals the path, ignoring letter case.
bool OpenInstanceKey(std::u16string_view path, registry::Key& instance) {
  // Every subkey of the still-image class key is tried in enumeration order. Subkeys that cannot
  // be opened are skipped, and the first match wins.
  registry::Key classes;
  if (classes.Open(registry::HKEY_LOCAL_MACHINE, stillimage::kClassKeyPath) != win::ERROR_SUCCESS) return false;
  const std::u16string wanted = Lower(path);
  std::u16string name;
  for (std::uint32_t index = 0; classes.EnumKey(index, name) == win::ERROR_SUCCESS; ++index) {
    registry::Key key;
    if (key.Open(classes, name) != win::ERROR_SUCCESS) continue;
    std::u16string symbolic;
    if (key.GetString(stillimage::kSymbolicNameValue, symbolic) == win::ERROR_SUCCESS && Lower(symbolic) == wanted) {
      instance = std::move(key);
      return true;
    }
  }
  return false;
}

}  // namespace

// A path shorter than eight characters compares only what it has, so it never matches.
bool IsUsbDevicePath(std::u16string_view path) { return Lower(path.substr(0, 8)) == u"\\\\?\\usb#"; }

// Any non-USB path that holds a colon counts as a network path.
bool IsNetworkDevicePath(std::u16string_view path) {
  return !IsUsbDevicePath(path) && path.find(u':') != std::u16string_view::npos;
}

// The serial is the text between the first two '#' after "pid_", cut at '_'. For example,
// "\\?\USB#VID_1234&PID_5678#AB12_3#{x}" gives "AB12". Lowering keeps indexes, so pid is valid in
// path.
std::u16string PathSerial(std::u16string_view path) {
  const std::size_t pid = Lower(path).find(u"pid_");
  if (pid == std::u16string::npos) return {};
  const std::size_t start = path.find(u'#', pid);
  if (start == std::u16string_view::npos) return {};
  const std::size_t end = path.find(u'#', start + 1);
  if (end == std::u16string_view::npos) return {};
  return CutAt(std::u16string(path.substr(start + 1, end - start - 1)), u'_');
}

// Both '_' and ' ' end the serial. For example, "XY9_01 a" becomes "XY9". A serial that becomes
// empty counts as not found.
std::optional<std::u16string> RegistrySerial(std::u16string_view path) {
  registry::Key instance;
  if (!OpenInstanceKey(path, instance)) return std::nullopt;
  std::u16string serial;
  if (instance.GetString("SerialNumber", serial) != win::ERROR_SUCCESS) return std::nullopt;
  serial = CutAt(CutAt(std::move(serial), u'_'), u' ');
  if (serial.empty()) return std::nullopt;
  return serial;
}

// Returns an empty string when the key or the Net_IPAddress value is missing.
std::u16string NetworkAddress(std::u16string_view path) {
  registry::Key instance;
  std::u16string address;
  if (OpenInstanceKey(path, instance)) instance.GetString("Net_IPAddress", address);
  return address;
}

// Ids are hex, padded to width three with spaces, e.g. 0x4b8 gives "usb:0x4b8:". Trim drops
// trailing '0' characters, so serial "A100" ends as "A1". An empty serial ends at ':' and is not
// trimmed.
std::optional<std::string> UsbEngineName(std::uint32_t vendor_id, std::uint32_t product_id,
                                         std::u16string_view serial, bool trim) {
  const std::optional<std::string> narrow = platform::Utf16ToUtf8(serial);
  if (!narrow) return std::nullopt;
  std::string name = support::FormatStringC("usb:0x%3x:0x%3x:", vendor_id, product_id) + *narrow;
  if (trim) {
    while (name.size() > 1 && name.back() == '0') name.pop_back();
  }
  if (name.size() > kMaxEngineName) return std::nullopt;
  return name;
}

std::optional<std::string> NetworkEngineName(std::u16string_view address) {
  const std::optional<std::string> narrow = platform::Utf16ToUtf8(address);
  if (!narrow) return std::nullopt;
  std::string name = "tcpip:" + *narrow + "::";
  if (name.size() > kMaxEngineName) return std::nullopt;
  return name;
}

}  // namespace pw::lld
