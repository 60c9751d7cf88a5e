// SHA-256 of bytes and of files: the checksum the install's record keeps of each installed file.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace pw::install {

// The digest in lower-case hexadecimal, as sha256sum prints it.
std::string Sha256Hex(std::string_view bytes);

// The digest of a regular file's content, or nullopt when it cannot be read
// or is no regular file (a link in the file's own name is not followed).
std::optional<std::string> FileSha256Hex(const std::filesystem::path& file);

}  // namespace pw::install
