// The liveness lock of an object file: record locks of the open file, never file locks.
#include "liveness_lock.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "errno_map.h"
#include "platform/win_error.h"

namespace pw::platform::sync {

namespace {

// F_OFD_SETLK never waits. A read lock is a share, and a write lock is holding the lock alone. The
// lock belongs to the open file description, not the process, so two opens of the same file in one
// process conflict with each other.
bool SetLock(int fd, short type) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 0;  // the whole file, however long it grows
  int result = 0;
  // Retried on EINTR so that an interrupting signal is never taken for another holder.
  do {
    result = ::fcntl(fd, F_OFD_SETLK, &lock);
  } while (result != 0 && errno == EINTR);
  // A conflict may be reported as EACCES or as EAGAIN. Folding both into EAGAIN lets callers test
  // a single value.
  if (result != 0 && errno == EACCES) errno = EAGAIN;  // either says another holds it
  return result == 0;
}

}  // namespace

bool ShareLiveness(int fd) { return SetLock(fd, F_RDLCK); }

bool HoldLivenessAlone(int fd) { return SetLock(fd, F_WRLCK); }

bool ShareLivenessBounded(int fd, std::uint32_t& error, std::uint32_t limit_ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
  std::chrono::milliseconds pause{1};
  while (!ShareLiveness(fd)) {
    // A failure other than contention, such as EBADF, ends the wait at once with its mapped error.
    if (errno != EAGAIN) {
      error = WinErrorFromErrno(errno);
      return false;
    }
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) {
      error = win::ERROR_SEM_TIMEOUT;
      return false;
    }
    // Each sleep is cut to the time left. With the 50 ms remover limit the pauses are roughly 1,
    // 2, 4, 8, 16 and then 19 ms before the deadline.
    std::this_thread::sleep_for(std::min(pause, std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now)));
    // Pauses double and are capped at 20 ms, so a long wait retries about every 20 ms.
    pause = std::min(pause * 2, std::chrono::milliseconds(20));
  }
  return true;
}

bool OthersMayHoldAlone(int folder, int fd) {
  struct stat place {}, info {};
  // A folder that is ours and that no other account can enter or read means no other account
  // opened the file. Otherwise the answer is yes when fstat fails, the file is not ours, or group
  // or others may write it.
  if (::fstat(folder, &place) == 0 && place.st_uid == ::geteuid() && (place.st_mode & 0077) == 0) return false;
  return ::fstat(fd, &info) != 0 || info.st_uid != ::geteuid() || (info.st_mode & 0022) != 0;
}

}  // namespace pw::platform::sync
