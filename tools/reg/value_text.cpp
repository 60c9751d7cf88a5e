// Registry values as command-line text: type names, data parsed from arguments and printed for a person.
#include "value_text.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <limits>

#include "platform/registry/types.h"
#include "platform/text.h"

namespace pw::reg {

namespace {

// The same table serves both ways: from a name to a type and from a type to a name.
struct TypeEntry {
  const char* name;
  std::uint32_t type;
};

constexpr std::array kTypes{
    TypeEntry{"REG_NONE", registry::REG_NONE},         TypeEntry{"REG_SZ", registry::REG_SZ},
    TypeEntry{"REG_EXPAND_SZ", registry::REG_EXPAND_SZ}, TypeEntry{"REG_BINARY", registry::REG_BINARY},
    TypeEntry{"REG_DWORD", registry::REG_DWORD},       TypeEntry{"REG_MULTI_SZ", registry::REG_MULTI_SZ},
    TypeEntry{"REG_QWORD", registry::REG_QWORD},
};

std::string Upper(std::string text) {
  // The cast to unsigned char keeps bytes above 127 within the range toupper accepts.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
  return text;
}

template <typename Number>
std::optional<Number> ParseNumber(std::string text) {
  int base = 10;
  // The base is 16 only when digits follow "0x"; "0x" alone stays in base 10 and then fails at the
  // 'x'.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.erase(0, 2);
    base = 16;
  }
  Number value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  // Rejects empty text, trailing characters, any sign (from_chars accepts none for unsigned types)
  // and numbers out of range. For example, "0x100000000" fails for a DWORD and passes for a QWORD.
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

void AppendUtf16(std::vector<std::uint8_t>& out, const std::u16string& text) {
  // Low byte first, then a two-byte terminator: "ab" gives 61 00 62 00 00 00.
  for (const char16_t unit : text) {
    out.push_back(static_cast<std::uint8_t>(unit & 0xFF));
    out.push_back(static_cast<std::uint8_t>(unit >> 8));
  }
  out.push_back(0);
  out.push_back(0);
}

template <typename Number>
void AppendLittleEndian(std::vector<std::uint8_t>& out, Number value) {
  // 3 as a DWORD gives 03 00 00 00.
  for (std::size_t i = 0; i < sizeof value; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// A DWORD or QWORD in the little-endian bytes the registry stores.
template <typename Number>
std::optional<std::vector<std::uint8_t>> NumberData(std::uint32_t type, const std::string& text, std::string& error) {
  const auto value = ParseNumber<Number>(text);
  if (!value) {
    // The upper limit in the message follows the type: 4294967295 for a DWORD.
    error = TypeName(type) + " takes a number from 0 to " + std::to_string(std::numeric_limits<Number>::max()) +
            " (or 0x hexadecimal), not '" + text + "'";
    return std::nullopt;
  }
  std::vector<std::uint8_t> data;
  AppendLittleEndian(data, *value);
  return data;
}

std::u16string Utf16Of(const std::vector<std::uint8_t>& data) {
  std::u16string text;
  // Bytes are paired low byte first; an odd last byte is dropped.
  for (std::size_t i = 0; i + 1 < data.size(); i += 2) {
    text.push_back(static_cast<char16_t>(data[i] | data[i + 1] << 8));
  }
  return text;
}

std::string Utf8Of(std::u16string_view text) {
  // Text that cannot be converted is shown with a fixed placeholder instead of failing the
  // listing.
  return platform::Utf16ToUtf8(text).value_or("(not valid UTF-16)");
}

std::string Hex(const std::vector<std::uint8_t>& data) {
  std::string text;
  // Four chars hold ",xx" and the terminating NUL. Empty data gives an empty string.
  char pair[4];
  for (std::size_t i = 0; i < data.size(); ++i) {
    std::snprintf(pair, sizeof pair, i == 0 ? "%02x" : ",%02x", data[i]);
    text += pair;
  }
  return text;
}

}  // namespace

std::optional<std::uint32_t> ParseTypeName(const std::string& text) {
  // Case does not matter and the prefix is optional: "reg_expand_sz" and "qword" give
  // REG_EXPAND_SZ and REG_QWORD.
  std::string name = Upper(text);
  if (!name.starts_with("REG_")) name = "REG_" + name;
  for (const TypeEntry& entry : kTypes) {
    if (name == entry.name) return entry.type;
  }
  return std::nullopt;
}

std::string TypeName(std::uint32_t type) {
  for (const TypeEntry& entry : kTypes) {
    if (entry.type == type) return entry.name;
  }
  // A type missing from the table is shown by its number, for example "type 11".
  return "type " + std::to_string(type);
}

std::optional<std::vector<std::uint8_t>> ParseData(std::uint32_t type, const std::vector<std::string>& args,
                                                   std::string& error) {
  std::vector<std::uint8_t> data;
  // Every type except REG_MULTI_SZ takes exactly one argument, and this check comes before any
  // conversion.
  if (type != registry::REG_MULTI_SZ && args.size() != 1) {
    error = TypeName(type) + " takes exactly one data argument";
    return std::nullopt;
  }
  switch (type) {
    case registry::REG_SZ:
    case registry::REG_EXPAND_SZ: {
      const auto text = platform::Utf8ToUtf16(args[0]);
      if (!text) {
        error = "the text is not valid UTF-8";
        return std::nullopt;
      }
      AppendUtf16(data, *text);
      return data;
    }
    case registry::REG_MULTI_SZ: {
      for (const std::string& arg : args) {
        const auto text = platform::Utf8ToUtf16(arg);
        if (!text || text->empty()) {
          error = text ? "a REG_MULTI_SZ list cannot hold an empty string" : "the text is not valid UTF-8";
          return std::nullopt;
        }
        // Each string carries its own two-byte terminator.
        AppendUtf16(data, *text);
      }
      // One more terminator closes the list, so {"a", "b c"} ends in four zero bytes.
      data.push_back(0);
      data.push_back(0);
      return data;
    }
    case registry::REG_DWORD: return NumberData<std::uint32_t>(type, args[0], error);
    case registry::REG_QWORD: return NumberData<std::uint64_t>(type, args[0], error);
    // REG_NONE, REG_BINARY and any other type are read as hex bytes.
    default: {
      std::string digits = args[0];
      // Commas are only separators: "01,a0,FF" becomes "01a0FF", which gives the bytes 01 a0 ff.
      std::erase(digits, ',');
      for (std::size_t i = 0; i < digits.size(); i += 2) {
        std::uint8_t byte = 0;
        const char* begin = digits.data() + i;
        const auto [end, failed] = std::from_chars(begin, begin + std::min<std::size_t>(2, digits.size() - i), byte, 16);
        // Refuses a lone last digit, as in "012", and a pair that is not entirely hex, as in "0g",
        // where from_chars stops after the "0".
        if (digits.size() - i < 2 || failed != std::errc() || end != begin + 2) {
          error = TypeName(type) + " takes pairs of hexadecimal digits such as 01,a0,ff, not '" + args[0] + "'";
          return std::nullopt;
        }
        data.push_back(byte);
      }
      return data;
    }
  }
}

std::string FormatData(std::uint32_t type, const std::vector<std::uint8_t>& data) {
  switch (type) {
    case registry::REG_SZ:
    case registry::REG_EXPAND_SZ: {
      const std::u16string text = Utf16Of(data);
      // The string ends at its first NUL, so the stored terminator is not shown.
      return Utf8Of(std::u16string_view(text).substr(0, text.find(u'\0')));
    }
    case registry::REG_MULTI_SZ: {
      const std::u16string text = Utf16Of(data);
      std::string joined;
      std::size_t start = 0;
      // The list stops at an empty string (the double NUL) or at the end of the data; the strings
      // are joined with " | ".
      while (start < text.size() && text[start] != u'\0') {
        const std::size_t end = std::min(text.find(u'\0', start), text.size());
        if (!joined.empty()) joined += " | ";
        joined += Utf8Of(std::u16string_view(text).substr(start, end - start));
        start = end + 1;
      }
      return joined;
    }
    case registry::REG_DWORD:
    case registry::REG_QWORD: {
      const std::size_t size = type == registry::REG_DWORD ? 4 : 8;
      // Data of the wrong size for its type is printed as hex instead.
      if (data.size() != size) break;
      std::uint64_t value = 0;
      for (std::size_t i = 0; i < size; ++i) value |= static_cast<std::uint64_t>(data[i]) << (8 * i);
      char text[48];
      // The value is shown in decimal and then in hexadecimal: 3 gives "3 (0x3)".
      std::snprintf(text, sizeof text, "%llu (0x%llx)", static_cast<unsigned long long>(value),
                    static_cast<unsigned long long>(value));
      return text;
    }
    default:
      break;
  }
  return Hex(data);
}

}  // namespace pw::reg
