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
#include "platform/root.h"
#include "platform/sync/shared_namespace.h"
#include "platform/win_error.h"

namespace pw::platform::sync {

namespace {

constexpr mode_t kUserMode = 0700;
constexpr mode_t kGlobalMode = 0755;

// Nobody but the owner may add, replace or remove an entry.
bool OwnerAloneWrites(const struct stat& info) { return (info.st_mode & 0022) == 0; }

// An objects area this account keeps for itself (its own PW5150_ROOT): its own
// and closed to every other account (a umask of 002 leaves it open to the
// account's own group, which is its own choice).
bool AreaIsOurs(int area) {
  struct stat info {};
  return ::fstat(area, &info) == 0 && info.st_uid == ::geteuid() && (info.st_mode & S_IWOTH) == 0;
}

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

UniqueFd OpenUserFolder(int area, NamespaceRules& rules, std::uint32_t& error) {
  const std::string name = "user-" + std::to_string(::geteuid());
  struct stat info {};
  UniqueFd folder = OpenFolder(area, name.c_str(), kUserMode, true, info, error);
  if (!folder.valid()) return {};
  if (info.st_uid != ::geteuid()) {
    error = win::ERROR_ACCESS_DENIED;  // someone else made our namespace: never use it
    return {};
  }
  if ((info.st_mode & 07777) != kUserMode && ::fchmod(folder.get(), kUserMode) != 0) {
    error = WinErrorFromErrno(errno);
    return {};
  }
  rules.owner = info.st_uid;
  rules.ours = true;
  return folder;
}

UniqueFd OpenGlobalFolder(int area, NamespaceRules& rules, std::uint32_t& error) {
  const uid_t me = ::geteuid();
  // Only root, or an account in an objects area of its own, may be the maker:
  // anywhere else, whoever makes the folder first would own every shared object.
  const bool ours_to_make = me == 0 || AreaIsOurs(area);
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
  return global ? OpenGlobalFolder(area.get(), rules, error) : OpenUserFolder(area.get(), rules, error);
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
