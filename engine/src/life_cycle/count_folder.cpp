// Opening the account's own attach-count folder through descriptors, never one another account made.
#include "life_cycle/count_folder.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/root.h"

namespace pw::engine {

namespace {

// Named after the shared data section that holds the count.
constexpr const char* kCountFolderName = "PW5150.Shared";
constexpr mode_t kOwnMode = 0700;

// Opens `name` in `parent`, made with `mode` when missing, when it is a folder
// of this account's that no other account may write into; an older folder of
// ours that others could write into is closed to them again.
platform::UniqueFd OpenOwnFolder(int parent, const std::string& name, mode_t mode) {
  const bool made = ::mkdirat(parent, name.c_str(), mode) == 0;
  if (!made && errno != EEXIST) return {};
  platform::UniqueFd folder(::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  struct stat info {};
  if (!folder.valid() || ::fstat(folder.get(), &info) != 0 || info.st_uid != ::geteuid()) return {};
  if ((made || (info.st_mode & 0022) != 0) && (info.st_mode & 07777) != mode && ::fchmod(folder.get(), mode) != 0) {
    return {};
  }
  return folder;
}

// Root's area (its system folder, shared by every account like /tmp), or an
// area an account keeps for itself, closed to every other account.
bool AreaIsOurs(int area) {
  struct stat info {};
  if (::fstat(area, &info) != 0 || info.st_uid != ::geteuid()) return false;
  return ::geteuid() == 0 || (info.st_mode & S_IWOTH) == 0;
}

}  // namespace

std::optional<CountFolder> OpenCountFolder() {
  std::filesystem::path area_path;
  try {
    area_path = platform::EnsureAreaFolder(platform::Area::Objects);
  } catch (const std::exception&) {
    return std::nullopt;  // no objects area: the count is not kept
  }
  // The area's path is the administrator's (or the account's own root): followed.
  platform::UniqueFd area(::open(area_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!area.valid()) return std::nullopt;
  if (AreaIsOurs(area.get())) {
    if (platform::UniqueFd folder = OpenOwnFolder(area.get(), kCountFolderName, kOwnMode); folder.valid()) {
      return CountFolder{std::move(folder), area_path / kCountFolderName};
    }
  }
  // The account's own folder of the area, as the named objects keep it.
  const std::string own_name = "user-" + std::to_string(::geteuid());
  const platform::UniqueFd own = OpenOwnFolder(area.get(), own_name, kOwnMode);
  if (!own.valid()) return std::nullopt;
  platform::UniqueFd folder = OpenOwnFolder(own.get(), kCountFolderName, kOwnMode);
  if (!folder.valid()) return std::nullopt;
  return CountFolder{std::move(folder), area_path / own_name / kCountFolderName};
}

}  // namespace pw::engine
