// Typed value helpers of the registry key: strings, numbers, multi-strings, binary.
#include <cstring>

#include "platform/registry/key.h"
#include "platform/text.h"
#include "platform/win_error.h"

namespace pw::platform::registry {

namespace {

// Two bytes make one unit and an odd last byte is dropped, so 5 bytes give 2 units. The copy is
// skipped for empty data, because data() may then be null.
std::u16string UnitsOf(const std::vector<std::uint8_t>& data) {
  std::u16string units(data.size() / 2, u'\0');
  if (!units.empty()) std::memcpy(units.data(), data.data(), units.size() * sizeof(char16_t));
  return units;
}

// The units are copied in memory order, two bytes each, so u"ab" plus its NUL gives 6 bytes.
std::vector<std::uint8_t> BytesOf(std::u16string_view units) {
  std::vector<std::uint8_t> data(units.size() * sizeof(char16_t));
  if (!data.empty()) std::memcpy(data.data(), units.data(), data.size());
  return data;
}

template <typename Number>
std::uint32_t GetNumber(const Key& key, const TextArg& name, std::uint32_t wanted_type, Number& value) {
  std::uint32_t type = 0;
  std::vector<std::uint8_t> data;
  if (auto error = key.QueryValue(name, type, data); error != win::ERROR_SUCCESS) return error;
  // The size must match exactly. A REG_QWORD stored with 4 bytes is refused rather than widened,
  // and a REG_DWORD never satisfies a Qword read.
  if (type != wanted_type || data.size() != sizeof(Number)) return ERROR_UNSUPPORTED_TYPE;
  std::memcpy(&value, data.data(), sizeof(Number));
  return win::ERROR_SUCCESS;
}

}  // namespace

std::uint32_t Key::GetString(const TextArg& name, std::u16string& value) const {
  std::uint32_t type = 0;
  std::vector<std::uint8_t> data;
  if (auto error = QueryValue(name, type, data); error != win::ERROR_SUCCESS) return error;
  if (type != REG_SZ && type != REG_EXPAND_SZ) return ERROR_UNSUPPORTED_TYPE;
  std::u16string units = UnitsOf(data);
  // Cuts at the first NUL, so the 8 bytes of "abc\0" give "abc". Data stored without a terminator
  // is read whole. REG_EXPAND_SZ text comes back with its variables unexpanded.
  if (const auto nul = units.find(u'\0'); nul != std::u16string::npos) units.resize(nul);
  value = std::move(units);
  return win::ERROR_SUCCESS;
}

std::uint32_t Key::GetString(const TextArg& name, std::string& utf8_value) const {
  std::u16string value;
  if (auto error = GetString(name, value); error != win::ERROR_SUCCESS) return error;
  auto utf8 = platform::Utf16ToUtf8(value);
  // When the text cannot be converted to UTF-8, the caller gets ERROR_INVALID_DATA, and utf8_value
  // keeps whatever it held before.
  if (!utf8) return win::ERROR_INVALID_DATA;
  utf8_value = std::move(*utf8);
  return win::ERROR_SUCCESS;
}

std::uint32_t Key::SetString(const TextArg& name, const TextArg& value, std::uint32_t type) {
  if (!value.valid() || (type != REG_SZ && type != REG_EXPAND_SZ)) return win::ERROR_INVALID_PARAMETER;
  std::u16string units(value.view());
  // The terminating NUL is part of the stored data, so GetString and other readers see a
  // terminated string.
  units.push_back(u'\0');
  const auto data = BytesOf(units);
  return SetValue(name, type, data.data(), static_cast<std::uint32_t>(data.size()));
}

std::uint32_t Key::GetDword(const TextArg& name, std::uint32_t& value) const {
  return GetNumber(*this, name, REG_DWORD, value);
}

std::uint32_t Key::SetDword(const TextArg& name, std::uint32_t value) {
  // The four bytes go in this process's memory order, matching the memcpy in GetNumber.
  return SetValue(name, REG_DWORD, &value, sizeof value);
}

std::uint32_t Key::GetQword(const TextArg& name, std::uint64_t& value) const {
  return GetNumber(*this, name, REG_QWORD, value);
}

std::uint32_t Key::SetQword(const TextArg& name, std::uint64_t value) {
  return SetValue(name, REG_QWORD, &value, sizeof value);
}

std::uint32_t Key::GetMultiString(const TextArg& name, std::vector<std::u16string>& value) const {
  std::uint32_t type = 0;
  std::vector<std::uint8_t> data;
  if (auto error = QueryValue(name, type, data); error != win::ERROR_SUCCESS) return error;
  if (type != REG_MULTI_SZ) return ERROR_UNSUPPORTED_TYPE;
  // Ends at the first empty string, so a list stored without its final NUL
  // (as some writers leave it) still reads whole.
  const std::u16string units = UnitsOf(data);
  std::vector<std::u16string> list;
  std::size_t start = 0;
  // Traced examples: "a\0bc\0\0" gives {"a","bc"}, "a\0bc" gives the same list, and empty data
  // gives an empty list.
  while (start < units.size()) {
    std::size_t end = units.find(u'\0', start);
    if (end == std::u16string::npos) end = units.size();
    if (end == start) break;
    list.push_back(units.substr(start, end - start));
    start = end + 1;
  }
  value = std::move(list);
  return win::ERROR_SUCCESS;
}

std::uint32_t Key::SetMultiString(const TextArg& name, const std::vector<std::u16string>& value) {
  std::u16string units;
  for (const auto& s : value) {
    // An empty string would read back as the end of the list, and an embedded NUL would split it
    // in two, so both are refused before anything is written.
    if (s.empty() || s.find(u'\0') != std::u16string::npos) return win::ERROR_INVALID_PARAMETER;
    units += s;
    units.push_back(u'\0');
  }
  // The list's closing NUL. An empty vector is stored as this one unit, 2 bytes, which reads back
  // as an empty list.
  units.push_back(u'\0');
  const auto data = BytesOf(units);
  return SetValue(name, REG_MULTI_SZ, data.data(), static_cast<std::uint32_t>(data.size()));
}

std::uint32_t Key::GetBinary(const TextArg& name, std::vector<std::uint8_t>& value) const {
  std::uint32_t type = 0;
  std::vector<std::uint8_t> data;
  if (auto error = QueryValue(name, type, data); error != win::ERROR_SUCCESS) return error;
  // Only REG_BINARY data is returned. Values of other types fail here even though their bytes are
  // available through QueryValue.
  if (type != REG_BINARY) return ERROR_UNSUPPORTED_TYPE;
  value = std::move(data);
  return win::ERROR_SUCCESS;
}

std::uint32_t Key::SetBinary(const TextArg& name, const std::vector<std::uint8_t>& value) {
  // An empty vector may pass a null pointer, which SetValue accepts because the size is 0.
  return SetValue(name, REG_BINARY, value.data(), static_cast<std::uint32_t>(value.size()));
}

}  // namespace pw::platform::registry
