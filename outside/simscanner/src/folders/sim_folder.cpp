// Making and opening the simulator's folders through descriptors, refusing another account's.
#include "folders/sim_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace pw::simscanner {

namespace {

using platform::UniqueFd;

constexpr mode_t kSharedMode = 01777;
constexpr const char* kFolderName = "simscanner";

std::string Failure(const std::string& what, const std::filesystem::path& shown, int error) {
  return what + " " + shown.string() + ": " + std::strerror(error);
}

}  // namespace

UniqueFd OpenOwnFolder(int parent, const std::string& name, mode_t mode, const std::filesystem::path& shown) {
  if (::mkdirat(parent, name.c_str(), mode) != 0 && errno != EEXIST) {
    throw std::runtime_error(Failure("cannot make", shown, errno));
  }
  UniqueFd folder(::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!folder) {
    const int error = errno;
    struct stat entry {};
    if (::fstatat(parent, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(entry.st_mode)) {
      throw FolderRefused("refusing " + shown.string() + ": it is a link; remove it, and the folder is made anew");
    }
    throw std::runtime_error(Failure("cannot open", shown, error));
  }
  struct stat info {};
  if (::fstat(folder.get(), &info) != 0) throw std::runtime_error(Failure("cannot examine", shown, errno));
  if (info.st_uid != ::geteuid() && info.st_uid != 0) {
    throw FolderRefused("refusing " + shown.string() + ": another account (uid " + std::to_string(info.st_uid) +
                        ") made it; remove it, and the folder is made anew");
  }
  return folder;
}

UniqueFd OpenSimulatorFolder(platform::Area area) {
  const std::filesystem::path area_folder = platform::AreaFolder(area);
  const std::filesystem::path shown = area_folder / kFolderName;
  // The area folder is where this machine (or $PW5150_ROOT) keeps its state:
  // the administrator's choice, not another account's, so its path may be followed.
  std::error_code error;
  std::filesystem::create_directories(area_folder, error);
  UniqueFd parent(::open(area_folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!parent) throw std::runtime_error(Failure("cannot open", area_folder, errno));
  UniqueFd folder = OpenOwnFolder(parent.get(), kFolderName, kSharedMode, shown);
  struct stat info {};
  // mkdirat applied the umask, and an older folder of ours may not be shared yet.
  if (::fstat(folder.get(), &info) == 0 && info.st_uid == ::geteuid() && (info.st_mode & 07777) != kSharedMode) {
    ::fchmod(folder.get(), kSharedMode);
  }
  return folder;
}

std::string WhyNotWritable(int folder, const std::filesystem::path& shown) {
  if (::faccessat(folder, ".", W_OK | X_OK, 0) == 0) return {};
  return shown.string() + " belongs to root and is not shared (root can share it: chmod 1777 " +
         shown.string() + ")";
}

}  // namespace pw::simscanner
