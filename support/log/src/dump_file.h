// Creating a dump file in the log-data folder without ever replacing or following anything.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace pw::support::detail {

// Writes text into folder/<stem>.<extension>, created exclusively and never through
// a symbolic link. When that name is taken, "~1", "~2" ... go after the stem, so
// two dumps of one second never overwrite each other. Returns the file written, or
// nullopt when none could be (no folder, a name that is not one file-name component).
std::optional<std::filesystem::path> WriteDumpFile(const std::filesystem::path& folder,
                                                   const std::string& stem,
                                                   const std::string& extension,
                                                   std::string_view text);

}  // namespace pw::support::detail
