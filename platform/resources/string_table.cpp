// Parser of the string-table resource.
#include "string_table.h"

#include <string_view>

#include "platform/text.h"

namespace pw::platform::resources_detail {

namespace {

// Ids are limited to 16 bits: 65535 is accepted and 65536 is refused.
constexpr std::uint32_t kMaxStringId = 65535;
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// One "<id><TAB><text>" line; false when it is malformed.
bool ParseLine(std::string_view line, std::map<std::uint32_t, std::u16string>& strings) {
  const std::size_t tab = line.find('\t');
  // A tab at 0 means an empty id. Allowing at most five digits keeps the sum below 100000, so it
  // cannot overflow before the range check; "100000\t" puts the tab at 6 and fails.
  if (tab == 0 || tab == std::string_view::npos || tab > 5) return false;
  std::uint32_t id = 0;
  for (const char c : line.substr(0, tab)) {
    // Signs and spaces are refused, but leading zeros are allowed: "007" gives 7.
    if (c < '0' || c > '9') return false;
    id = id * 10 + static_cast<std::uint32_t>(c - '0');
  }
  if (id > kMaxStringId) return false;
  auto text = Utf8ToUtf16(line.substr(tab + 1));
  if (!text) return false;
  // A repeated id makes emplace fail, which refuses the whole table.
  return strings.emplace(id, std::move(*text)).second;
}

}  // namespace

std::optional<std::map<std::uint32_t, std::u16string>> ParseStringTable(std::span<const std::byte> bytes) {
  std::string_view rest(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  // The mark is dropped only once, at the very start of the table.
  if (rest.starts_with(kUtf8Bom)) rest.remove_prefix(kUtf8Bom.size());

  std::map<std::uint32_t, std::u16string> strings;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    // A last line without '\n' takes the rest of the input.
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    // Only a '#' in the first column starts a comment; " #x" reaches ParseLine and fails.
    if (line.empty() || line.front() == '#') continue;
    if (!ParseLine(line, strings)) return std::nullopt;
  }
  return strings;
}

}  // namespace pw::platform::resources_detail
