// Keeps the HAL set-up of scans started side by side in one root from meeting: one registers at a time.
#include "setup_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <thread>

#include "platform/root.h"

namespace pw::scan {

// Any failure sets failure_ and leaves fd_ at -1, so the destructor closes nothing.
SetupLock::SetupLock(std::chrono::milliseconds limit) {
  std::filesystem::path file;
  try {
    file = platform::EnsureAreaFolder(platform::Area::Data) / "scan-setup.lock";
  } catch (const std::filesystem::filesystem_error& failure) {
    failure_ = "cannot make " + failure.path1().string() + ": " + failure.code().message();
    return;
  }
  // Read-only is enough for flock; O_NOFOLLOW makes the open fail when the lock file's name is a
  // symbolic link.
  fd_ = ::open(file.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd_ < 0) {
    failure_ = "cannot open " + file.string() + ": " + std::strerror(errno);
    return;
  }
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // Non-blocking tries are repeated every 20 ms until the deadline; EINTR is tried again, and any
  // other error ends the wait at once.
  while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    if ((errno != EWOULDBLOCK && errno != EINTR) || std::chrono::steady_clock::now() >= deadline) {
      // The limit is shown in whole seconds by integer division: 30000 ms reads 30, and 1500 ms
      // reads 1.
      failure_ = "another scan holds " + file.string() + " for longer than " +
                 std::to_string(limit.count() / 1000) + " seconds";
      ::close(fd_);
      fd_ = -1;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// Closing the descriptor releases the lock for the next scan.
SetupLock::~SetupLock() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace pw::scan
