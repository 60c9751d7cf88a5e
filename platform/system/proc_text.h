// Small readers of /proc and /sys text files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace pw::platform::system_detail {

// The whole file; std::nullopt when it cannot be read.
std::optional<std::string> ReadTextFile(const std::filesystem::path& path);

// The decimal number that starts the text (after blanks); std::nullopt when
// there is none or it does not fit 64 bits.
std::optional<std::uint64_t> ParseLeadingNumber(std::string_view text);

// The value of a "Key:   value kB" line of /proc/meminfo or /proc/self/status,
// in bytes.
std::optional<std::uint64_t> FindKilobytes(std::string_view text, std::string_view key);

}  // namespace pw::platform::system_detail
