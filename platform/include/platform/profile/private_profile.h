// Private-profile (INI) files: GetPrivateProfileString, GetPrivateProfileInt and WritePrivateProfileString.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace pw::platform::profile {

// The files are "[section]" lines followed by "key=value" lines. Section and
// key names compare without regard to ASCII letter case; blanks around names
// and values are dropped, and one pair of matching quotes around a value too.
// Lines that are neither are kept as they stand when the file is rewritten.

// The value, or nullopt when the file, section or key is missing.
std::optional<std::string> ReadString(const std::filesystem::path& file, std::string_view section,
                                      std::string_view key);

// GetPrivateProfileString: the value, else `fallback`, cut to fit `size` bytes
// with its terminator. Returns the characters copied (without the terminator).
std::uint32_t GetPrivateProfileString(std::string_view section, std::string_view key, std::string_view fallback,
                                      char* buffer, std::uint32_t size, const std::filesystem::path& file);

// GetPrivateProfileInt: the value's leading decimal number (a leading '-' makes
// it negative, as an unsigned result), 0 when the value holds no number, and
// `fallback` when the key is missing.
std::uint32_t GetPrivateProfileInt(std::string_view section, std::string_view key, std::int32_t fallback,
                                   const std::filesystem::path& file);

// WritePrivateProfileString: sets the key (adding the section and key as
// needed, creating the file but not its folder). The file is replaced whole
// (written beside it and renamed), so a reader never sees half of it. A value
// or name holding a line break is refused. False when the file cannot be
// written; nothing of the change is kept then.
bool WritePrivateProfileString(std::string_view section, std::string_view key, std::string_view value,
                               const std::filesystem::path& file);

}  // namespace pw::platform::profile
