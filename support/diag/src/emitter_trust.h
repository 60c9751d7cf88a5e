// Whether an emitter library may be loaded: only from where only the administrator can write.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace pw::support::detail {

// The canonical path of the library when it is an absolute path to a regular
// file that root owns and nobody else may write, in a folder of which the same
// holds; otherwise nullopt, with the reason in `why`.
std::optional<std::filesystem::path> TrustedEmitterPath(const std::string& path, std::string& why);

}  // namespace pw::support::detail
