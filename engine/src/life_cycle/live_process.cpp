// Live processes and their users, from the kernel's process folder.
#include "life_cycle/live_process.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <unistd.h>

#include "platform/unique_fd.h"

namespace pw::engine {

namespace {

// The "Uid:" line of /proc/<pid>/status: real, effective, saved and file-system user.
bool UidLineHolds(std::string_view status, uid_t uid) {
  const std::size_t start = status.find("\nUid:");
  if (start == std::string_view::npos) return false;
  std::string_view line = status.substr(start + 5);
  line = line.substr(0, line.find('\n'));
  const std::string wanted = std::to_string(uid);
  while (!line.empty()) {
    const std::size_t begin = line.find_first_not_of(" \t");
    if (begin == std::string_view::npos) break;
    line.remove_prefix(begin);
    const std::size_t end = line.find_first_of(" \t");
    if (line.substr(0, end) == wanted) return true;
    if (end == std::string_view::npos) break;
    line.remove_prefix(end);
  }
  return false;
}

}  // namespace

bool IsLiveProcessOf(pid_t pid, uid_t uid) {
  if (pid <= 0) return false;
  const std::string path = "/proc/" + std::to_string(pid) + "/status";
  platform::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) {
    if (errno == ENOENT || errno == ESRCH) return false;
    return ::kill(pid, 0) == 0 || errno == EPERM;  // hidden from us: alive is all we can know
  }
  std::string status(4096, '\0');
  std::size_t size = 0;
  while (size < status.size()) {
    const ssize_t n = ::read(fd.get(), status.data() + size, status.size() - size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    size += static_cast<std::size_t>(n);
  }
  status.resize(size);
  return UidLineHolds(status, uid);
}

}  // namespace pw::engine
