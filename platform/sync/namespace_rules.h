// Who may make, open and remove what under a name: the one place that decides it for every namespace.
#pragma once

#include <cstdint>
#include <sys/stat.h>
#include <sys/types.h>

#include "platform/unique_fd.h"

namespace pw::platform::sync {

// What this process may do in one namespace folder. Every folder is written by
// one account alone (its owner), so whatever else is found there was never put
// there by anyone this process may trust:
//  - the account's own (platform/own_folder.h), entered by nobody else;
//  - "global": root's, writable by root alone, where root makes the objects
//    every account shares and every other account only opens them; or, in an
//    objects area an account keeps for itself (its own PW5150_ROOT), that
//    account's, where it makes its own shared objects and root never looks.
struct NamespaceRules {
  uid_t owner = 0;    // the folder's owner: only its entries are objects
  bool ours = false;  // the folder is ours: we make, take over and remove objects in it

  // Creates here make new objects and replace dead or damaged ones; elsewhere a
  // create opens the object that the folder's owner made, and fails when none is there.
  bool MayCreate() const { return ours; }
  // A last handle removes its object, a look at a dead one removes it, an entry
  // that cannot be an object file is cleared away: only in our own folder.
  bool MayRemove() const { return ours; }
  // Whether an entry can be an object's file here: a regular file of the folder's owner.
  bool IsObjectEntry(const struct stat& info) const { return S_ISREG(info.st_mode) && info.st_uid == owner; }
};

// Opens the namespace's folder and says what we may do in it: "global" under
// the objects area, made when missing only by root, or by an account whose
// objects area is its own; the account's own folder for every other name.
// Refused (ERROR_ACCESS_DENIED) when the folder is a link, another account's,
// or writable by any account but its owner; nothing in it is changed then.
// ERROR_FILE_NOT_FOUND when "global" is missing and we may not make it,
// ERROR_PATH_NOT_FOUND when the account has no runtime folder for its own.
// Invalid on failure, with `error`.
UniqueFd OpenNamespace(bool global, NamespaceRules& rules, std::uint32_t& error);

}  // namespace pw::platform::sync
