// Per-process entries in the account's attach folder, and their count.
#include "life_cycle/attach_folder.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <fcntl.h>
#include <random>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "life_cycle/live_process.h"

namespace pw::engine {

namespace {

// The folder is the account's own: nobody else needs to read an entry.
constexpr mode_t kEntryMode = 0600;
constexpr int kEnterAttempts = 8;

// "<pid>.<random>": the random part keeps a new entry clear of one that an
// ended process left behind under the same process id.
std::string NewEntryName(pid_t pid) {
  std::random_device random;
  const std::uint64_t tag = (static_cast<std::uint64_t>(random()) << 32) | random();
  char text[40];
  std::snprintf(text, sizeof(text), "%ld.%016llx", static_cast<long>(pid), static_cast<unsigned long long>(tag));
  return text;
}

// The process id an entry's name gives; 0 for a name that is no entry.
pid_t EntryPid(const char* name) {
  const std::string_view text(name);
  const std::size_t dot = text.find('.');
  if (dot == 0 || dot == std::string_view::npos) return 0;
  long pid = 0;
  const auto [end, failure] = std::from_chars(text.data(), text.data() + dot, pid);
  if (failure != std::errc() || end != text.data() + dot || pid <= 0) return 0;
  return static_cast<pid_t>(pid);
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

}  // namespace

AttachFolder::AttachFolder(CountFolder folder) : folder_(std::move(folder.fd)), path_(std::move(folder.path)) {}

bool AttachFolder::Enter() {
  if (!valid() || entry_.valid()) return entry_.valid();
  const pid_t pid = ::getpid();
  for (int attempt = 0; attempt < kEnterAttempts; ++attempt) {
    const std::string name = NewEntryName(pid);
    platform::UniqueFd fd(
        ::openat(folder_.get(), name.c_str(), O_RDONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kEntryMode));
    if (!fd.valid()) {
      if (errno == EEXIST) continue;
      return false;
    }
    // A reader that looked in before the lock took the entry for an ended
    // process's and may have removed it: the entry counts only once it is both
    // locked and still in the folder.
    struct stat own {}, listed {};
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0 || ::fstat(fd.get(), &own) != 0 ||
        ::fstatat(folder_.get(), name.c_str(), &listed, AT_SYMLINK_NOFOLLOW) != 0 || !SameFile(own, listed)) {
      ::unlinkat(folder_.get(), name.c_str(), 0);
      continue;
    }
    entry_ = std::move(fd);
    entry_name_ = name;
    entry_pid_ = pid;
    return true;
  }
  return false;
}

void AttachFolder::Leave() {
  if (!entry_.valid()) return;
  if (entry_pid_ == ::getpid()) ::unlinkat(folder_.get(), entry_name_.c_str(), 0);
  entry_.reset();
  entry_name_.clear();
  entry_pid_ = 0;
}

std::int32_t AttachFolder::CountLive() const {
  if (!valid()) return 0;
  std::set<pid_t> live;  // one count per process, however many entries claim it
  // The library's listing copes with 64-bit inode numbers in a 32-bit process; plain readdir there does not.
  std::error_code failure;
  for (std::filesystem::directory_iterator item(path_, failure), end; !failure && item != end; item.increment(failure)) {
    const std::string name = item->path().filename().string();
    const pid_t pid = EntryPid(name.c_str());
    if (pid == 0) continue;
    platform::UniqueFd entry(::openat(folder_.get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat info {};
    // Only this account's entries count, and only they are acted on: one that
    // another account left (in a folder that was once open to every account)
    // is neither locked, removed nor counted.
    if (!entry.valid() || ::fstat(entry.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) {
      continue;
    }
    if (::flock(entry.get(), LOCK_EX | LOCK_NB) == 0) {
      // Nobody holds it: its process ended (or is just making it, and makes another).
      ::unlinkat(folder_.get(), name.c_str(), 0);
      continue;
    }
    // Held: by its process, or by a child it forked, which holds the lock
    // after its parent ended; only a live process of this account counts.
    if (IsLiveProcessOf(pid, info.st_uid)) live.insert(pid);
  }
  return static_cast<std::int32_t>(live.size());
}

}  // namespace pw::engine
