// Listening sockets bound inside an opened folder, never through a path another account could redirect.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>

#include "platform/unique_fd.h"

namespace pw::simscanner {

// A stream socket bound as `name` in `folder` and listening with `backlog`. The
// socket file takes its mode at bind from `umask` (a mode set by path afterwards
// would follow whatever replaced it). Invalid, with errno set, when a step fails.
platform::UniqueFd ListenInFolder(int folder, const std::string& name, mode_t umask, int backlog);

// Who made the entry `name` in `folder`; nullopt when there is none.
struct EntryOwner {
  uid_t uid = 0;
  bool is_link = false;
};
std::optional<EntryOwner> OwnerOfEntry(int folder, const std::string& name);

// Removes what this account left under `name` in `folder` (a socket of a
// server that died). An entry another account made is never touched, root's
// included when we are not root: throws FolderRefused (sim_folder.h) naming
// the entry (`shown`) and its account.
void ClearOwnEntry(int folder, const std::string& name, const std::filesystem::path& shown);

// What stands under `name` in the way of a bind that found the name taken:
// the entry and the account that made it.
std::string DescribeEntryInTheWay(int folder, const std::string& name, const std::filesystem::path& shown);

// Throws std::runtime_error naming `path`, its length and the limit when a
// socket's address (sun_path) cannot hold it: clients connect by that path,
// so a socket bound anyway could never be reached.
void RequireSocketPathFits(const std::filesystem::path& path);

// When `path` is a symbolic link: why a client refuses to follow it, naming
// the link, where it leads and the account that made it; empty otherwise.
std::string DescribeLinkToSocket(const std::filesystem::path& path);

}  // namespace pw::simscanner
