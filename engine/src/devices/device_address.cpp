// Parsing, matching and formatting of device address strings.
#include "devices/device_address.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

namespace pw::engine {

namespace {

using pw5150::DeviceListEntry;

// Folds only 'A'..'Z' and passes every other byte unchanged, so comparisons do not depend on the
// locale.
char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

// A 16-bit number in C notation; an empty component reads as 0; anything else
// that is not wholly such a number is refused.
std::optional<std::uint16_t> ParseNumber(std::string_view text) {
  // An empty component such as the middle one in "usb::0x5150" reads as 0 and is not refused.
  if (text.empty()) return 0;
  unsigned base = 10;
  // The prefix picks the base: "0x1F" gives base 16 and value 31, "017" gives base 8 and value 15,
  // and "0" alone stays base 10 because the size must exceed 1; a bare "0x" has no digits and is
  // refused.
  if (text.size() > 1 && text[0] == '0' && LowerAscii(text[1]) == 'x') {
    base = 16;
    text.remove_prefix(2);
    if (text.empty()) return std::nullopt;
  } else if (text.size() > 1 && text[0] == '0') {
    base = 8;
    text.remove_prefix(1);
  }
  std::uint32_t value = 0;
  for (char c : text) {
    unsigned digit;
    const char lower = LowerAscii(c);
    // Hex letters are accepted here in every base, and the base check below refuses them where
    // they do not belong: "12a" fails in base 10, and "09" fails in base 8.
    if (lower >= '0' && lower <= '9') {
      digit = static_cast<unsigned>(lower - '0');
    } else if (lower >= 'a' && lower <= 'f') {
      digit = static_cast<unsigned>(lower - 'a' + 10);
    } else {
      return std::nullopt;
    }
    if (digit >= base) return std::nullopt;
    value = value * base + digit;
    // Checking after every digit keeps value at most 0xFFFF before the next multiply, so value *
    // 16 + 15 cannot overflow 32 bits: "65535" passes and "65536" is refused on its last digit.
    if (value > 0xFFFF) return std::nullopt;
  }
  return static_cast<std::uint16_t>(value);
}

// A text cut to fit its field with the terminating NUL.
std::string Bounded(std::string_view text, std::size_t field_size) {
  // Keeps field_size - 1 characters: with kFirstTextSize 8 a text "ABCDEFGHIJ" becomes "ABCDEFG",
  // and shorter texts pass whole because substr clamps.
  return std::string(text.substr(0, field_size - 1));
}

// Splits on ':' after the same 256-character and NUL cut that Remainder applies: "usb:0x1:0x2"
// gives ["usb","0x1","0x2"], "usb:" gives ["usb",""], and "" gives [""].
std::vector<std::string_view> SplitComponents(std::string_view address) {
  if (address.size() > kAddressReadLimit) address = address.substr(0, kAddressReadLimit);
  if (const auto nul = address.find('\0'); nul != std::string_view::npos) address = address.substr(0, nul);
  std::vector<std::string_view> parts;
  // Once 16 components are held, any text after the 16th ':' is not split any further.
  while (parts.size() < kAddressMaxComponents) {
    const std::size_t colon = address.find(':');
    parts.push_back(address.substr(0, colon));
    if (colon == std::string_view::npos) break;
    address.remove_prefix(colon + 1);
  }
  return parts;
}

// The text after the `index`-th ':' (empty when there are fewer): the serial is
// the last component of every address form and may itself hold ':'.
std::string_view Remainder(std::string_view address, std::size_t index) {
  // Truncates exactly like SplitComponents, so the component index of the serial means the same
  // text here: "usb:0xF0E5:0x5150:AB:CD" with index 3 gives "AB:CD".
  if (address.size() > kAddressReadLimit) address = address.substr(0, kAddressReadLimit);
  if (const auto nul = address.find('\0'); nul != std::string_view::npos) address = address.substr(0, nul);
  for (std::size_t i = 0; i < index; ++i) {
    const std::size_t colon = address.find(':');
    if (colon == std::string_view::npos) return {};
    address.remove_prefix(colon + 1);
  }
  return address;
}

// The format attribute lets the compiler check the arguments. The buffer caps each piece at 255
// characters.
__attribute__((format(printf, 2, 3))) void Append(std::string& out, const char* format, ...) {
  char buffer[kAddressReadLimit];
  std::va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  // vsnprintf returns the untruncated length, so it is clamped to what the buffer holds; a
  // negative or zero result appends nothing.
  if (n > 0) out.append(buffer, std::min<std::size_t>(static_cast<std::size_t>(n), sizeof buffer - 1));
}

// Gives the int precision that "%.*s" needs; every text it measures is bounded by its field size.
int Len(std::string_view text) { return static_cast<int>(text.size()); }

}  // namespace

std::string_view FieldText(const char* field, std::size_t size) {
  // memchr stays within size, so a field with no NUL is read to its full size and no further.
  const void* end = std::memchr(field, '\0', size);
  return std::string_view(field, end ? static_cast<std::size_t>(static_cast<const char*>(end) - field) : size);
}

DeviceDescriptor ParseDeviceAddress(std::string_view address) {
  const std::vector<std::string_view> parts = SplitComponents(address);
  // A missing component reads as empty, so "usb" alone yields vendor and product 0, because
  // ParseNumber reads empty as 0.
  const auto part = [&](std::size_t i) { return i < parts.size() ? parts[i] : std::string_view{}; };

  DeviceDescriptor d;
  const std::string_view word = part(0);
  std::size_t serial_at = 0;
  std::vector<std::uint16_t*> numbers;
  if (EqualsIgnoringCase(word, "usb")) {
    d.kind = pw5150::kDeviceKindUsb;
    numbers = {&d.vendor_id, &d.product_id};
    serial_at = 3;
  } else if (EqualsIgnoringCase(word, "scsi")) {
    d.kind = pw5150::kDeviceKindScsi;
    d.first_text = Bounded(part(1), kFirstTextSize);
    d.second_text = Bounded(part(2), kSecondTextSize);
    serial_at = 3;
  } else if (EqualsIgnoringCase(word, "tcpip")) {
    d.kind = pw5150::kDeviceKindTcpIp;
    d.first_text = Bounded(part(3), kFirstTextSize);
    d.second_text = Bounded(part(4), kSecondTextSize);
    serial_at = 5;
  } else if (EqualsIgnoringCase(word, "dualusb")) {
    d.kind = pw5150::kDeviceKindDualUsb;
    numbers = {&d.vendor_id, &d.product_id, &d.vendor_id2, &d.product_id2};
    serial_at = 5;
  } else if (EqualsIgnoringCase(word, "virtual")) {
    d.kind = pw5150::kDeviceKindVirtual;
    d.first_text = Bounded(part(1), kFirstTextSize);
    d.second_text = Bounded(part(2), kSecondTextSize);
    // Component 3 is skipped, so the serial starts at component 4.
    serial_at = 4;
  }
  // Only usb and dualusb fill the numbers list. One bad number discards everything, including any
  // kind already set, and yields a kind-None descriptor.
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    const std::optional<std::uint16_t> value = ParseNumber(part(i + 1));
    if (!value) return DeviceDescriptor{};  // not an address of any device
    *numbers[i] = *value;
  }
  // The serial comes from the full address through Remainder, not from parts, so it keeps its own
  // ':' characters and can reach beyond the 16-component split.
  d.serial = Bounded(serial_at == 0 ? part(0) : Remainder(address, serial_at), kSerialSize);
  return d;
}

pw5150::DeviceListEntry EntryFromRecord(const DeviceRecord& record) {
  // The copy reads sizeof(DeviceListEntry) bytes from the record, and the assert guarantees the
  // record holds at least that many.
  static_assert(sizeof(DeviceRecord) >= sizeof(DeviceListEntry));
  DeviceListEntry entry;
  std::memcpy(&entry, &record, sizeof entry);
  return entry;
}

bool MatchDevice(const DeviceDescriptor& d, const DeviceListEntry& r) {
  // A device whose serial is unknown (empty) is not the one an address with a
  // serial names. Letter case does not count: the drivers above pass the serial
  // upper-cased, whatever case the device reports it in.
  if (!d.serial.empty() && !EqualsIgnoringCase(d.serial, FieldText(r.serial, sizeof r.serial))) return false;
  // Both texts are bounded by their field sizes, so a record field without a NUL is still read
  // safely.
  const std::string_view r_first = FieldText(r.id.first_text, sizeof r.id.first_text);
  const std::string_view r_second = FieldText(r.second_text, sizeof r.second_text);
  // The switch is on the record's kind, and each case also checks the descriptor's kind. A
  // kind-None descriptor therefore matches no record.
  switch (r.kind) {
    case pw5150::kDeviceKindUsb:
      return d.kind == pw5150::kDeviceKindUsb && d.vendor_id == r.id.usb.vendor_id &&
             d.product_id == r.id.usb.product_id;
    // SCSI and FireWire records accept a descriptor of either kind, and one equal text, first or
    // second, is enough.
    case pw5150::kDeviceKindScsi:
    case pw5150::kDeviceKindFireWire:
      return (d.kind == pw5150::kDeviceKindScsi || d.kind == pw5150::kDeviceKindFireWire) &&
             (EqualsIgnoringCase(r_first, d.first_text) || EqualsIgnoringCase(r_second, d.second_text));
    case pw5150::kDeviceKindDualUsb:
      return d.kind == pw5150::kDeviceKindDualUsb && d.vendor_id == r.id.usb.vendor_id &&
             d.product_id == r.id.usb.product_id && d.vendor_id2 == r.id.usb.vendor_id2 &&
             d.product_id2 == r.id.usb.product_id2;
    // A TCP/IP record also accepts a virtual descriptor. An empty first text matches any record;
    // otherwise the first text is compared with the record's vendor field, not with its first
    // text.
    case pw5150::kDeviceKindTcpIp:
      return (d.kind == pw5150::kDeviceKindTcpIp || d.kind == pw5150::kDeviceKindVirtual) &&
             (d.first_text.empty() || EqualsIgnoringCase(d.first_text, FieldText(r.vendor, sizeof r.vendor)));
    case pw5150::kDeviceKindVirtual:
      // Only the first text is compared; the second text is not checked.
      return d.kind == pw5150::kDeviceKindVirtual && EqualsIgnoringCase(r_first, d.first_text);
    default:
      return false;
  }
}

bool MatchDevice(const DeviceDescriptor& wanted, const DeviceRecord& record) {
  // Works on a copy of the record's leading bytes taken through EntryFromRecord.
  return MatchDevice(wanted, EntryFromRecord(record));
}

// Ids are printed as 0x%04X so ParseDeviceAddress reads them back: vendor 0xF0E5 and product
// 0x5150 give "usb:0xF0E5:0x5150". FireWire records are written with the "scsi" word.
std::string FormattedAddress(const DeviceListEntry& e) {
  const std::string_view first = FieldText(e.id.first_text, sizeof e.id.first_text);
  const std::string_view second = FieldText(e.second_text, sizeof e.second_text);
  std::string out;
  switch (e.kind) {
    case pw5150::kDeviceKindUsb:
      Append(out, "usb:0x%04X:0x%04X", unsigned{e.id.usb.vendor_id}, unsigned{e.id.usb.product_id});
      break;
    case pw5150::kDeviceKindScsi:
    case pw5150::kDeviceKindFireWire:
      Append(out, "scsi:%.*s:%.*s", Len(first), first.data(), Len(second), second.data());
      break;
    case pw5150::kDeviceKindDualUsb:
      Append(out, "dualusb:0x%04X:0x%04X:0x%04X:0x%04X", unsigned{e.id.usb.vendor_id},
             unsigned{e.id.usb.product_id}, unsigned{e.id.usb.vendor_id2}, unsigned{e.id.usb.product_id2});
      break;
    case pw5150::kDeviceKindTcpIp: {
      const std::uint32_t ip = e.id.tcpip.address;
      const std::string_view vendor = FieldText(e.vendor, sizeof e.vendor);
      const std::string_view model = FieldText(e.model, sizeof e.model);
      Append(out, "tcpip:%u.%u.%u.%u:%u:%.*s:%.*s", (ip >> 24) & 0xFFu, (ip >> 16) & 0xFFu, (ip >> 8) & 0xFFu,
             ip & 0xFFu, unsigned{e.id.tcpip.port}, Len(vendor), vendor.data(), Len(model), model.data());
      break;
    }
    case pw5150::kDeviceKindVirtual:
      Append(out, "virtual::%.*s:%.*s", Len(first), first.data(), Len(second), second.data());
      break;
    default:
      return "???";
  }
  const std::string_view serial = FieldText(e.serial, sizeof e.serial);
  // A device with no serial gets no trailing ':', and the resulting address then matches a device
  // of any serial.
  if (!serial.empty()) {
    out += ':';
    out += serial;
  }
  // Cuts the address to leave room for the NUL of the entry's address field.
  return out.substr(0, sizeof e.address - 1);
}

void FormatDeviceAddress(DeviceListEntry& entry) {
  const std::string address = FormattedAddress(entry);
  std::memset(entry.address, 0, sizeof entry.address);
  std::memcpy(entry.address, address.data(), address.size());
}

std::string DescribeDevice(const DeviceDescriptor& d) {
  std::string out;
  const int first = Len(d.first_text);
  const int second = Len(d.second_text);
  switch (d.kind) {
    case pw5150::kDeviceKindNone: return "None";
    case pw5150::kDeviceKindUsb:
      // Ids are shown without the "0x" prefix: vendor 0xF0E5 and product 0x5150 give "USB
      // F0E5:5150".
      Append(out, "USB %04X:%04X", unsigned{d.vendor_id}, unsigned{d.product_id});
      return out;
    case pw5150::kDeviceKindScsi:
      Append(out, "SCSI %.*s %.*s", first, d.first_text.data(), second, d.second_text.data());
      return out;
    case pw5150::kDeviceKindFireWire:
      Append(out, "Firewire %.*s %.*s", first, d.first_text.data(), second, d.second_text.data());
      return out;
    case pw5150::kDeviceKindDualUsb:
      Append(out, "Dual USB %04X:%04X+%04X:%04X", unsigned{d.vendor_id}, unsigned{d.product_id},
             unsigned{d.vendor_id2}, unsigned{d.product_id2});
      return out;
    case pw5150::kDeviceKindTcpIp:
      Append(out, "TCPIP %.*s %.*s", first, d.first_text.data(), second, d.second_text.data());
      return out;
    case pw5150::kDeviceKindVirtual:
      // Only the first text is shown for a virtual device.
      Append(out, "Virtual %.*s", first, d.first_text.data());
      return out;
    default: return "???";
  }
}

}  // namespace pw::engine
