// Quickpress scan profiles: the path of a profile and the copy of the base profile for a further scanner.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace pw::qppw5150::discovery {

// ".../Lumora/Quickpress 4.0/Profiles/<name>.qp" under the Program Files
// folder; nullopt when the name cannot name a file there (a '/', a control
// character, an empty name or text that is not UTF-16).
std::optional<std::filesystem::path> ProfilePath(const std::u16string& name);

// Copies `base` to `target` as a new file: an existing file or link at
// `target` is never overwritten or followed. A partial copy is removed.
bool CopyProfile(const std::filesystem::path& base, const std::filesystem::path& target);

}  // namespace pw::qppw5150::discovery
