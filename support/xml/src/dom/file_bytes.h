// Reading a document file whole and replacing one safely.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace pw::support::xml {

// The bytes of a regular file; null (with `reason`) when it is missing, not a
// regular file or cannot be read.
std::optional<std::string> ReadFileBytes(const std::filesystem::path& path, std::string& reason);

// Writes the bytes to a new file beside `path` and renames it over `path`, so a
// failed save (a full disk, say) leaves the old file as it was. An existing file
// keeps its permission bits. False (with `reason`) on failure.
bool ReplaceFileBytes(const std::filesystem::path& path, std::string_view bytes,
                      std::string& reason);

}  // namespace pw::support::xml
