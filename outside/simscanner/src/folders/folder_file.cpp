// Reading and replacing small files through a folder's descriptor.
#include "folders/folder_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>

#include "platform/unique_fd.h"
#include "server/frame_io.h"

namespace pw::simscanner {

namespace {

using platform::UniqueFd;

constexpr mode_t kFileMode = 0644;
// Only an EEXIST collision moves on to a new name; any other open failure ends the call.
constexpr int kNameAttempts = 8;

// ".<name>.<random>": whatever already stands under a name is never opened for
// writing, only a file this call made fresh.
std::string TemporaryName(const std::string& name) {
  // Each thread seeds its own generator once, so concurrent callers share no state.
  static thread_local std::mt19937_64 random{std::random_device{}()};
  char tag[20];
  // Sixteen hex digits of the 64-bit value plus the terminator fill 17 of the 20 bytes.
  std::snprintf(tag, sizeof tag, "%016llx", static_cast<unsigned long long>(random()));
  return "." + name + "." + tag;
}

bool WriteAll(int fd, const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd, data, size);
    // A write interrupted by a signal is retried. A zero-byte write counts as a failure, so the
    // loop cannot spin forever.
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

}  // namespace

std::vector<std::uint8_t> ReadFileIn(int folder, const std::string& name, std::size_t max_size) {
  // Non-blocking, so a pipe under the name cannot hold the device up.
  UniqueFd file(::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat info {};
  // O_NOFOLLOW makes a link fail to open. The type and size are checked on the descriptor that is
  // then read, not on the name.
  if (!file || ::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode) ||
      static_cast<std::uint64_t>(info.st_size) > max_size) {
    return {};
  }
  // The buffer is sized from fstat, and a failed ReadExact gives an empty result rather than a
  // partial image.
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(info.st_size));
  if (!ReadExact(file.get(), bytes.data(), bytes.size())) return {};
  return bytes;
}

bool ReplaceFileIn(int folder, const std::string& name, const std::uint8_t* data, std::size_t size) {
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    const std::string temporary = TemporaryName(name);
    // O_EXCL fails if anything already stands under the temporary name, so only a file this call
    // created is written.
    UniqueFd file(::openat(folder, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kFileMode));
    if (!file) {
      if (errno == EEXIST) continue;
      return false;
    }
    const bool written = WriteAll(file.get(), data, size);
    // The descriptor is closed before the rename, so no write is still pending on it when the file
    // takes the final name.
    file.reset();
    if (written && ::renameat(folder, temporary.c_str(), folder, name.c_str()) == 0) return true;
    ::unlinkat(folder, temporary.c_str(), 0);
    return false;
  }
  return false;
}

}  // namespace pw::simscanner
