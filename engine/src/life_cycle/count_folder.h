// The folder this account keeps its attach count in: a folder of its own, which no other account enters.
#pragma once

#include <filesystem>
#include <optional>

#include "platform/unique_fd.h"

namespace pw::engine {

struct CountFolder {
  platform::UniqueFd fd;       // opened without following a link, checked to be ours
  std::filesystem::path path;  // where it was opened, for listing it
};

// "PW5150.Shared" in the objects area when the area is this account's (root's
// /run/pw5150, or an account's own PW5150_ROOT), else in the account's own
// folder (platform/own_folder.h: its runtime folder's), made when missing,
// this account's alone. A folder under the name that is a link or another
// account's is never used: the account's own folder serves instead, and
// nullopt when that cannot be had (an account without a runtime folder).
std::optional<CountFolder> OpenCountFolder();

}  // namespace pw::engine
