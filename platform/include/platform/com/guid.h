// GUID: 128-bit class and interface identifiers, their text form and hashing.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/com/hresult.h"
#include "platform/com/types.h"
#include "platform/layer_namespaces.h"

namespace pw::platform::com {

// The Windows record: it crosses module boundaries and is written into the
// registry as text, so its layout is fixed.
struct GUID {
  std::uint32_t Data1;
  std::uint16_t Data2;
  std::uint16_t Data3;
  std::uint8_t Data4[8];

  friend constexpr bool operator==(const GUID&, const GUID&) = default;
  friend constexpr std::strong_ordering operator<=>(const GUID&, const GUID&) = default;
};
static_assert(sizeof(GUID) == 16);
static_assert(offsetof(GUID, Data2) == 4 && offsetof(GUID, Data3) == 6 && offsetof(GUID, Data4) == 8);

using IID = GUID;
using CLSID = GUID;
using REFGUID = const GUID&;
using REFIID = const IID&;
using REFCLSID = const CLSID&;

inline constexpr GUID GUID_NULL{};

// Characters of "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}" and with its NUL.
inline constexpr std::size_t kGuidTextLength = 38;
inline constexpr int kGuidBufferLength = 39;

namespace detail {

constexpr int HexValue(char32_t c) {
  if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
  return -1;
}

// Parses exactly the braced form, hex digits in either case.
template <typename Char>
constexpr std::optional<GUID> ParseGuidText(std::basic_string_view<Char> text) {
  if (text.size() != kGuidTextLength) return std::nullopt;
  if (text[0] != Char('{') || text[37] != Char('}')) return std::nullopt;
  if (text[9] != Char('-') || text[14] != Char('-') || text[19] != Char('-') ||
      text[24] != Char('-')) {
    return std::nullopt;
  }
  std::uint8_t bytes[16] = {};
  std::size_t pos = 1;
  for (std::uint8_t& byte : bytes) {
    if (pos == 9 || pos == 14 || pos == 19 || pos == 24) ++pos;
    const int high = HexValue(static_cast<char32_t>(text[pos]));
    const int low = HexValue(static_cast<char32_t>(text[pos + 1]));
    if (high < 0 || low < 0) return std::nullopt;
    byte = static_cast<std::uint8_t>(high * 16 + low);
    pos += 2;
  }
  GUID guid{};
  guid.Data1 = (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
               (std::uint32_t{bytes[2]} << 8) | bytes[3];
  guid.Data2 = static_cast<std::uint16_t>((bytes[4] << 8) | bytes[5]);
  guid.Data3 = static_cast<std::uint16_t>((bytes[6] << 8) | bytes[7]);
  for (int i = 0; i < 8; ++i) guid.Data4[i] = bytes[8 + i];
  return guid;
}

}  // namespace detail

// "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}" in either case; anything else
// (missing braces, wrong length, a non-hex digit, misplaced dashes) gives std::nullopt.
constexpr std::optional<GUID> ParseGuid(std::string_view text) {
  return detail::ParseGuidText(text);
}
constexpr std::optional<GUID> ParseGuid(std::u16string_view text) {
  return detail::ParseGuidText(text);
}

// A GUID written in source: a malformed literal stops the build.
consteval GUID GuidLiteral(std::string_view text) {
  const std::optional<GUID> guid = detail::ParseGuidText(text);
  if (!guid) throw "malformed GUID literal";
  return *guid;
}

// The braced form with upper-case hex digits, as the system writes it.
std::string FormatGuid(const GUID& guid);
std::u16string FormatGuidU16(const GUID& guid);

// Windows' forms of the same: StringFromGUID2 writes the braced text and its NUL
// into `buffer` and returns 39, or 0 when `capacity` is too small (or `buffer` null).
int StringFromGUID2(REFGUID guid, OLECHAR* buffer, int capacity);
// CLSIDFromString: S_OK and *clsid on success; CO_E_CLASSSTRING for a malformed
// text (*clsid = GUID_NULL), E_INVALIDARG for a null argument.
HRESULT CLSIDFromString(const OLECHAR* text, CLSID* clsid);
HRESULT IIDFromString(const OLECHAR* text, IID* iid);

struct GuidHash {
  std::size_t operator()(const GUID& guid) const noexcept;
};

}  // namespace pw::platform::com

template <>
struct std::hash<pw::com::GUID> : pw::com::GuidHash {};
