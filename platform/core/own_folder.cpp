// An account's own folder: in the objects area when the area is the account's, else in its runtime folder, checked before use.
#include "platform/own_folder.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/root.h"

namespace pw::platform {

namespace {

constexpr mode_t kOwnMode = 0700;
constexpr const char* kRuntimeFolderName = "pw5150";

bool OthersWrite(const struct stat& info) { return (info.st_mode & (S_IWGRP | S_IWOTH)) != 0; }

std::string Account(uid_t uid) { return "the account " + std::to_string(uid); }

// The runtime folder of `owner`, and the parent logind keeps them in: a real
// folder of `owner`'s that nobody else writes, whose parent is root's and
// written by nobody else, so that no other account can have made it or swap it.
UniqueFd OpenRuntimeFolder(uid_t owner, OwnFolderProblem& problem) {
  const std::filesystem::path folder = RuntimeFolder(owner);
  const std::filesystem::path parent = folder.parent_path();
  // The parent's path is the administrator's (or the test root's): followed.
  UniqueFd users(::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  struct stat info {};
  if (!users.valid() && errno == ENOENT) {
    problem.missing = true;
    problem.text = "the runtime folder " + folder.string() + " of " + Account(owner) +
                   " is missing: log in through a session that gives the account a runtime folder";
    return {};
  }
  if (!users.valid() || ::fstat(users.get(), &info) != 0) {
    problem.text = parent.string() + " cannot be opened: " + std::strerror(errno);
    return {};
  }
  if (info.st_uid != 0) {
    problem.text = parent.string() + " belongs to " + Account(info.st_uid) + ", not to root";
    return {};
  }
  if (OthersWrite(info)) {
    problem.text = parent.string() + " may be written by accounts other than root";
    return {};
  }
  const std::string name = std::to_string(owner);
  const std::string where = "the runtime folder " + folder.string();
  // What the entry is, to name it; the folder opened below is checked again.
  if (::fstatat(users.get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
    const int look_errno = errno;
    problem.missing = look_errno == ENOENT;
    problem.text = where + " of " + Account(owner) +
                   (look_errno == ENOENT ? " is missing: log in through a session that gives the account a runtime folder"
                                         : std::string(" cannot be looked at: ") + std::strerror(look_errno));
    return {};
  }
  if (S_ISLNK(info.st_mode)) {
    problem.text = where + " is a symbolic link";
    return {};
  }
  if (!S_ISDIR(info.st_mode)) {
    problem.text = where + " is no folder";
    return {};
  }
  if (info.st_uid != owner) {
    problem.text = where + " belongs to " + Account(info.st_uid) + ", not to " + Account(owner);
    return {};
  }
  UniqueFd runtime(::openat(users.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!runtime.valid() || ::fstat(runtime.get(), &info) != 0) {
    problem.text = where + " cannot be opened: " + std::strerror(errno);
    return {};
  }
  // Swapped since the look: nobody's folder but the account's is used.
  if (!S_ISDIR(info.st_mode) || info.st_uid != owner) {
    problem.text = where + " is not " + Account(owner) + "'s";
    return {};
  }
  if (OthersWrite(info)) {
    problem.text = where + " may be written by accounts other than its owner";
    return {};
  }
  return runtime;
}

// `name` in `parent`, made 0700 (whatever the umask) when missing, when it is
// a real folder of this account's; a mode that lets others in is closed again.
UniqueFd MakeOwn(int parent, const char* name, const std::filesystem::path& path, OwnFolderProblem& problem) {
  const bool made = ::mkdirat(parent, name, kOwnMode) == 0;
  if (!made && errno != EEXIST) {
    problem.text = path.string() + " cannot be made: " + std::strerror(errno);
    return {};
  }
  UniqueFd folder(::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  struct stat info {};
  if (!folder.valid() || ::fstat(folder.get(), &info) != 0) {
    problem.text = path.string() + (errno == ELOOP || errno == ENOTDIR ? " is no folder of its own"
                                                                       : " cannot be opened: " + std::string(std::strerror(errno)));
    return {};
  }
  if (info.st_uid != ::geteuid()) {
    problem.text = path.string() + " belongs to " + Account(info.st_uid) + ", not to " + Account(::geteuid());
    return {};
  }
  if ((info.st_mode & 07777) != kOwnMode && ::fchmod(folder.get(), kOwnMode) != 0) {
    problem.text = path.string() + " cannot be closed to other accounts: " + std::strerror(errno);
    return {};
  }
  return folder;
}

}  // namespace

std::filesystem::path RuntimeFolder(uid_t uid) { return RootedSystemPath("/run/user/" + std::to_string(uid)); }

bool ObjectsAreaIsOurs(int area) {
  if (::geteuid() == 0) return true;
  struct stat info {};
  return ::fstat(area, &info) == 0 && info.st_uid == ::geteuid() && (info.st_mode & S_IWOTH) == 0;
}

std::optional<OwnFolder> OpenOwnFolder(OwnFolderProblem& problem) {
  problem = {};
  std::filesystem::path area_path = AreaFolder(Area::Objects);
  UniqueFd area;
  try {
    // Made when missing only where this account may: an ordinary account's
    // attempt in root's system folders fails, and it is not ours anyway.
    area_path = EnsureAreaFolder(Area::Objects);
    area = UniqueFd(::open(area_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  } catch (const std::filesystem::filesystem_error&) {
  }
  if (area.valid() && ObjectsAreaIsOurs(area.get())) {
    const std::string name = "user-" + std::to_string(::geteuid());
    UniqueFd folder = MakeOwn(area.get(), name.c_str(), area_path / name, problem);
    if (!folder.valid()) return std::nullopt;
    return OwnFolder{std::move(folder), area_path / name};
  }
  const UniqueFd runtime = OpenRuntimeFolder(::geteuid(), problem);
  if (!runtime.valid()) return std::nullopt;
  const std::filesystem::path path = RuntimeFolder(::geteuid()) / kRuntimeFolderName;
  UniqueFd folder = MakeOwn(runtime.get(), kRuntimeFolderName, path, problem);
  if (!folder.valid()) return std::nullopt;
  return OwnFolder{std::move(folder), path};
}

std::optional<OwnFolder> OpenAccountsOwnFolder(uid_t owner, OwnFolderProblem& problem) {
  problem = {};
  const UniqueFd runtime = OpenRuntimeFolder(owner, problem);
  if (!runtime.valid()) return std::nullopt;
  const std::filesystem::path path = RuntimeFolder(owner) / kRuntimeFolderName;
  UniqueFd folder(::openat(runtime.get(), kRuntimeFolderName, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  struct stat info {};
  if (!folder.valid()) {
    problem.text = errno == ENOENT ? path.string() + " is missing: " + Account(owner) + " has made no objects"
                                   : path.string() + " cannot be opened: " + std::strerror(errno);
    return std::nullopt;
  }
  if (::fstat(folder.get(), &info) != 0 || info.st_uid != owner || OthersWrite(info)) {
    problem.text = path.string() + " is not " + Account(owner) + "'s alone";
    return std::nullopt;
  }
  return OwnFolder{std::move(folder), path};
}

}  // namespace pw::platform
