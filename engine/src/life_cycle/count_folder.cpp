// Opening the account's own attach-count folder through descriptors, never one another account made.
#include "life_cycle/count_folder.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/own_folder.h"
#include "platform/root.h"

namespace pw::engine {

namespace {

// Named after the shared data section that holds the count.
constexpr const char* kCountFolderName = "PW5150.Shared";
constexpr mode_t kOwnMode = 0700;

// Opens `name` in `parent`, made with `mode` when missing, when it is a folder
// of this account's that no other account may write into; an older folder of
// ours that others could write into is closed to them again.
platform::UniqueFd OpenCountSubfolder(int parent, const std::string& name, mode_t mode) {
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

}  // namespace

std::optional<CountFolder> OpenCountFolder() {
  std::filesystem::path area_path;
  platform::UniqueFd area;
  try {
    area_path = platform::EnsureAreaFolder(platform::Area::Objects);
    // The area's path is the administrator's (or the account's own root): followed.
    area = platform::UniqueFd(::open(area_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  } catch (const std::exception&) {
    // No objects area this account may make: its own folder serves.
  }
  if (area.valid() && platform::ObjectsAreaIsOurs(area.get())) {
    if (platform::UniqueFd folder = OpenCountSubfolder(area.get(), kCountFolderName, kOwnMode); folder.valid()) {
      return CountFolder{std::move(folder), area_path / kCountFolderName};
    }
  }
  // The account's own folder, where its named objects live too; without one
  // (no runtime folder) the count is not kept.
  platform::OwnFolderProblem problem;
  const std::optional<platform::OwnFolder> own = platform::OpenOwnFolder(problem);
  if (!own) return std::nullopt;
  platform::UniqueFd folder = OpenCountSubfolder(own->fd.get(), kCountFolderName, kOwnMode);
  if (!folder.valid()) return std::nullopt;
  return CountFolder{std::move(folder), own->path / kCountFolderName};
}

}  // namespace pw::engine
