// Listening sockets bound inside an opened folder, never through a path another account could redirect.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>

#include "platform/unique_fd.h"

namespace pw::simscanner {

// A stream socket bound at `path`, whose folder is `folder` (opened and
// checked), and listening with `backlog`. It is bound under the whole path, the
// name its clients compare with the one they connect by, so that a simulator
// under another root is not taken for this one; the path up to the folder is
// followed as the folder's own open followed it, and a socket the bind made
// anywhere but in `folder` is refused (FolderRefused). The socket file takes
// its mode at bind from `umask` (a mode set by path afterwards would follow
// whatever replaced it). Invalid, with errno set, when a step fails.
platform::UniqueFd ListenInFolder(int folder, const std::filesystem::path& path, mode_t umask, int backlog);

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

// Why a client refuses to follow the link `path`, naming where it leads
// (`target`, empty when unreadable) and the account that made it (`maker`).
std::string DescribeLinkToSocket(const std::filesystem::path& path, const std::filesystem::path& target, uid_t maker);

}  // namespace pw::simscanner
