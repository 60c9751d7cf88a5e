// What a scan run has made that must not outlive it unfinished: pages in the making and folders made for pages.
#include "run_leftovers.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "page_folder.h"

namespace pw::scan {

namespace {

// A name's entry reaches the disk only with its folder's.
int SyncFolder(const std::filesystem::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  const int synced = ::fsync(fd) == 0 ? 0 : errno;
  ::close(fd);
  return synced;
}

}  // namespace

RunLeftovers& RunLeftovers::Process() {
  static RunLeftovers leftovers;
  return leftovers;
}

bool RunLeftovers::AddPart(const std::string& part) {
  const std::lock_guard lock(mutex_);
  if (ended_) return false;
  parts_.push_back(part);
  return true;
}

int RunLeftovers::PublishPart(const std::string& part, const std::filesystem::path& page) {
  {
    const std::lock_guard lock(mutex_);
    const auto found = std::find(parts_.begin(), parts_.end(), part);
    // Removed by the end of the run: the page was never whole on disk.
    if (found == parts_.end()) return ENOENT;
    // link() refuses an existing name: an earlier page is never replaced.
    if (::link(part.c_str(), page.c_str()) != 0) return errno;
    ::unlink(part.c_str());
    parts_.erase(found);
  }
  return SyncFolder(page.parent_path());
}

void RunLeftovers::DropPart(const std::string& part) {
  const std::lock_guard lock(mutex_);
  std::erase(parts_, part);
}

void RunLeftovers::AddMadeFolders(const std::vector<std::filesystem::path>& folders) {
  const std::lock_guard lock(mutex_);
  made_folders_.insert(made_folders_.end(), folders.begin(), folders.end());
}

void RunLeftovers::SetPageFolder(const std::filesystem::path& folder) {
  const std::lock_guard lock(mutex_);
  page_folder_ = folder;
}

std::uint32_t RunLeftovers::EndRun() {
  const std::lock_guard lock(mutex_);
  ended_ = true;
  for (const std::string& part : parts_) ::unlink(part.c_str());
  parts_.clear();
  std::uint32_t pages = 0;
  std::error_code error;
  if (!page_folder_.empty()) {
    for (const auto& entry : std::filesystem::directory_iterator(page_folder_, error)) {
      if (IsPageFile(entry.path())) ++pages;
    }
  }
  RemoveEmptyFolders(made_folders_);
  made_folders_.clear();
  return pages;
}

std::string RunLeftovers::KeptPages(std::uint32_t pages) const {
  const std::lock_guard lock(mutex_);
  if (pages == 0) return "no page was kept";
  return std::to_string(pages) + " whole page(s) kept in " + page_folder_.string();
}

}  // namespace pw::scan
