// Parser of the string-table resource ("<id><TAB><text>" lines, UTF-8).
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>

namespace pw::platform::resources_detail {

// Every string of the table by id; std::nullopt when any line is malformed.
std::optional<std::map<std::uint32_t, std::u16string>> ParseStringTable(std::span<const std::byte> bytes);

}  // namespace pw::platform::resources_detail
