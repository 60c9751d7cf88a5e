// The counter file, read and written under a bounded file lock.
#include "life_cycle/shared_counter.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace pw::engine {

namespace {

// Another account may hold the lock as long as it likes; nobody else waits longer than this.
constexpr std::chrono::milliseconds kLockLimit{2000};
constexpr std::chrono::milliseconds kLockRetry{5};

// Holds the file lock while it lives; locked() is false when the limit ran out.
class FileLock {
 public:
  FileLock(int fd, int operation) : fd_(fd) {
    const auto deadline = std::chrono::steady_clock::now() + kLockLimit;
    while (::flock(fd_, operation | LOCK_NB) != 0) {
      if ((errno != EWOULDBLOCK && errno != EINTR) || std::chrono::steady_clock::now() >= deadline) return;
      std::this_thread::sleep_for(kLockRetry);
    }
    locked_ = true;
  }
  ~FileLock() {
    if (locked_) ::flock(fd_, LOCK_UN);
  }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  bool locked() const { return locked_; }

 private:
  int fd_;
  bool locked_ = false;
};

// A short or unreadable file counts as 0: another account may have cut it.
std::int32_t ReadValue(int fd) {
  std::int32_t value = 0;
  if (::pread(fd, &value, sizeof(value), 0) != static_cast<ssize_t>(sizeof(value))) return 0;
  return value;
}

}  // namespace

SharedCounter::SharedCounter(const std::filesystem::path& file) {
  // Never follows a link and never blocks on a pipe put in its place.
  platform::UniqueFd fd(::open(file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666));
  if (!fd.valid()) return;
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) return;
  // Every process that loads the library shares the count, whatever its account.
  if (info.st_uid == ::geteuid() && (info.st_mode & 0777) != 0666) ::fchmod(fd.get(), 0666);
  fd_ = std::move(fd);
}

std::optional<std::int32_t> SharedCounter::Add(std::int32_t delta) {
  if (!valid()) return std::nullopt;
  FileLock lock(fd_.get(), LOCK_EX);
  if (!lock.locked()) return std::nullopt;
  const std::int32_t value =
      static_cast<std::int32_t>(static_cast<std::uint32_t>(ReadValue(fd_.get())) + static_cast<std::uint32_t>(delta));
  if (::pwrite(fd_.get(), &value, sizeof(value), 0) != static_cast<ssize_t>(sizeof(value))) return std::nullopt;
  return value;
}

std::int32_t SharedCounter::Load() const {
  if (!valid()) return 0;
  FileLock lock(fd_.get(), LOCK_SH);
  return lock.locked() ? ReadValue(fd_.get()) : 0;
}

}  // namespace pw::engine
