// Replacing a small configuration file so that readers see the old text or the new one, never a part.
#pragma once

#include <filesystem>
#include <string_view>

namespace pw::platform {

// Writes `text` to a new file beside `path` (mode 0644), flushes it to disk and
// renames it over `path`, creating the parent folders when missing. False when
// any step fails; the temporary file is removed then and `path` is unchanged.
bool WriteFileAtomically(const std::filesystem::path& path, std::string_view text);

}  // namespace pw::platform
