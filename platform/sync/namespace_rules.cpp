// Namespace folders under $PW5150_ROOT/objects, checked before anything in them is used.
#include "namespace_rules.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

#include "errno_map.h"
#include "platform/own_folder.h"
#include "platform/root.h"
#include "platform/sync/shared_namespace.h"
#include "platform/win_error.h"

namespace pw::platform::sync {

namespace {

constexpr mode_t kGlobalMode = 0755;

// Nobody but the owner may add, replace or remove an entry.
bool OwnerAloneWrites(const struct stat& info) { return (info.st_mode & 0022) == 0; }

// Opens `name` in `area` as a real folder (never through a link); with
// `make`, makes it first when missing, with `mode` whatever the umask.
UniqueFd OpenFolder(int area, const char* name, mode_t mode, bool make, struct stat& info, std::uint32_t& error) {
  bool made = false;
  if (make) {
    made = ::mkdirat(area, name, mode) == 0;
    if (!made && errno != EEXIST) {
      error = WinErrorFromErrno(errno);
      return {};
    }
  }
  UniqueFd folder(::openat(area, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!folder.valid()) {
    // A link or a file under the folder's name is nobody's namespace.
    error = errno == ELOOP || errno == ENOTDIR ? win::ERROR_ACCESS_DENIED
            : errno == ENOENT                  ? win::ERROR_FILE_NOT_FOUND
                                               : WinErrorFromErrno(errno);
    return {};
  }
  if (::fstat(folder.get(), &info) != 0) {
    error = WinErrorFromErrno(errno);
    return {};
  }
  // mkdir applies the umask; the namespace's mode is part of its security.
  if (made && info.st_uid == ::geteuid() && ::fchmod(folder.get(), mode) == 0) info.st_mode = S_IFDIR | mode;
  return folder;
}

// The account's own namespace is its own folder (own_folder.h): in the
// objects area when the area is ours, else in its runtime folder, which no
// other account can make first.
UniqueFd OpenUserFolder(NamespaceRules& rules, std::uint32_t& error) {
  OwnFolderProblem problem;
  std::optional<OwnFolder> folder = OpenOwnFolder(problem);
  if (!folder) {
    error = problem.missing ? win::ERROR_PATH_NOT_FOUND : win::ERROR_ACCESS_DENIED;
    return {};
  }
  rules.owner = ::geteuid();
  rules.ours = true;
  return std::move(folder->fd);
}

UniqueFd OpenGlobalFolder(int area, NamespaceRules& rules, std::uint32_t& error) {
  const uid_t me = ::geteuid();
  // Only root, or an account in an objects area of its own, may be the maker:
  // anywhere else, whoever makes the folder first would own every shared object.
  const bool ours_to_make = ObjectsAreaIsOurs(area);
  struct stat info {};
  UniqueFd folder = OpenFolder(area, "global", kGlobalMode, ours_to_make, info, error);
  if (!folder.valid()) return {};
  const bool trusted_owner = info.st_uid == 0 || (info.st_uid == me && ours_to_make);
  if (!trusted_owner) {
    error = win::ERROR_ACCESS_DENIED;  // another account's folder: none of its entries is an object of ours
    return {};
  }
  if (!OwnerAloneWrites(info)) {
    // Our own folder left open to other writers (an older layout) is closed
    // again; what others left in it is no object of ours (NamespaceRules).
    // Anyone else's such folder is never used.
    if (info.st_uid != me || ::fchmod(folder.get(), kGlobalMode) != 0) {
      error = win::ERROR_ACCESS_DENIED;
      return {};
    }
  }
  rules.owner = info.st_uid;
  rules.ours = info.st_uid == me;
  return folder;
}

}  // namespace

UniqueFd OpenNamespace(bool global, NamespaceRules& rules, std::uint32_t& error) {
  if (!global) return OpenUserFolder(rules, error);
  std::filesystem::path area_path;
  try {
    area_path = EnsureAreaFolder(Area::Objects);
  } catch (const std::filesystem::filesystem_error& failure) {
    error = WinErrorFromErrno(failure.code().value());
    return {};
  }
  UniqueFd area(::open(area_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!area.valid()) {
    error = WinErrorFromErrno(errno);
    return {};
  }
  return OpenGlobalFolder(area.get(), rules, error);
}

SharedNamespaceRole SharedNamespaceRoleOfThisProcess() {
  NamespaceRules rules;
  std::uint32_t error = 0;
  if (!OpenNamespace(true, rules, error).valid()) {
    return error == win::ERROR_FILE_NOT_FOUND ? SharedNamespaceRole::Missing : SharedNamespaceRole::Refused;
  }
  return rules.MayCreate() ? SharedNamespaceRole::Maker : SharedNamespaceRole::Opener;
}

std::string SharedNamespaceProblem() {
  if (SharedNamespaceRoleOfThisProcess() != SharedNamespaceRole::Refused) return {};
  const std::filesystem::path folder = AreaFolder(Area::Objects) / "global";
  struct stat info {};
  if (::lstat(folder.c_str(), &info) != 0) return std::string("it cannot be looked at: ") + std::strerror(errno);
  if (S_ISLNK(info.st_mode)) return "it is a symbolic link";
  if (!S_ISDIR(info.st_mode)) return "it is no folder";
  if (info.st_uid != 0 && info.st_uid != ::geteuid()) {
    return "it belongs to the account " + std::to_string(info.st_uid) + ", not to root";
  }
  if (!OwnerAloneWrites(info)) return "accounts other than its owner may write it";
  return "it is not root's to make here";
}

}  // namespace pw::platform::sync
