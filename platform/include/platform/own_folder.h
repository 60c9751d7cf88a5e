// The folder each account keeps its own state in (its "Local\" objects, the engine's attach count): one no other account can make first, enter or write.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <sys/types.h>

#include "platform/unique_fd.h"

namespace pw::platform {

struct OwnFolder {
  UniqueFd fd;                 // opened without following a link, checked
  std::filesystem::path path;  // where it lies, for listings and messages
};

// What kept an own folder from being had, in words that name the folder and
// its owner; `missing` when the account has no runtime folder at all (no
// login session gives it one).
struct OwnFolderProblem {
  std::string text;
  bool missing = false;
};

// The account's runtime folder, which only root (logind, at the account's
// login) makes: /run/user/<uid>, under $PW5150_ROOT when it is set.
std::filesystem::path RuntimeFolder(uid_t uid);

// Whether this process keeps its own state in the objects area open at
// `area`: root, which administers the area, or an account whose area is its
// own (its own PW5150_ROOT) and written by no other account. There it also
// makes the shared "Global\" objects.
bool ObjectsAreaIsOurs(int area);

// This account's own folder, made 0700 when missing: "user-<uid>" in the
// objects area when that area is ours, else "pw5150" in the account's runtime
// folder, which must be a real folder of the account that no other account
// writes, in a parent of root's that no other account writes. nullopt with
// `problem` when it cannot be had; another account's folder under the name is
// never used.
std::optional<OwnFolder> OpenOwnFolder(OwnFolderProblem& problem);

// Account `owner`'s own folder in its runtime folder, as another account's
// process (root's service) opens it to reach what `owner` made there: the
// same checks, and the folder itself must be `owner`'s and written by nobody
// else. Never made, never reached through a link; other accounts' folders are
// not looked at.
std::optional<OwnFolder> OpenAccountsOwnFolder(uid_t owner, OwnFolderProblem& problem);

}  // namespace pw::platform
