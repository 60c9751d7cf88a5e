// The simulator's folders, made and opened so that it never acts on a name another account made.
//
// Every folder is opened without following a link and changed only through its
// descriptor. A folder counts as the simulator's own when the running account or
// root made it: root's folders are where every account's simulator works (the
// install makes them, shared like /tmp), and an account's own are its own. A folder
// any other account made is refused before anything in it is touched: its owner is
// not bound by a sticky bit, and could swap or plant what the simulator opens there.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "platform/root.h"
#include "platform/unique_fd.h"

namespace pw::simscanner {

// A folder that is a link or another account's.
class FolderRefused : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Opens `name` in the folder `parent` (shown in messages as `shown`), making it
// with `mode` when missing. Throws FolderRefused for a link or a folder of another
// account, std::runtime_error when it cannot be made or opened (a file in its place).
platform::UniqueFd OpenOwnFolder(int parent, const std::string& name, mode_t mode, const std::filesystem::path& shown);

// <area>/simscanner, made when missing (with the area folder itself). When it is
// the running account's own it is shared as /tmp is (1777), so that every account
// can run a simulator of its own there. Throws as OpenOwnFolder.
platform::UniqueFd OpenSimulatorFolder(platform::Area area);

// What keeps this account from adding entries to an opened folder; empty when nothing does.
std::string WhyNotWritable(int folder, const std::filesystem::path& shown);

}  // namespace pw::simscanner
