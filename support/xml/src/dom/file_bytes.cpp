// Reading a document file whole and replacing one through a renamed temporary file.
#include "file_bytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "platform/unique_fd.h"

namespace pw::support::xml {
namespace {

// Builds the reason from the current errno, so each caller must call it before any other system
// call can change errno.
std::string ErrnoText(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

}  // namespace

// Reads the whole file into memory; an existing empty file gives an empty string rather than null.
std::optional<std::string> ReadFileBytes(const std::filesystem::path& path, std::string& reason) {
  // O_NONBLOCK keeps the open from waiting on a FIFO or device, and the fstat check below then
  // refuses it as not a regular file.
  platform::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!fd) {
    reason = ErrnoText("The file cannot be opened");
    return std::nullopt;
  }
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
    reason = "The path does not name a regular file.";
    return std::nullopt;
  }
  std::string bytes;
  // st_size is only a hint for the reservation; the loop reads until end of file, so a file that
  // grows or shrinks meanwhile is still read whole.
  bytes.reserve(static_cast<std::size_t>(info.st_size));
  char chunk[65536];
  for (;;) {
    const ssize_t got = ::read(fd.get(), chunk, sizeof chunk);
    if (got == 0) break;
    if (got < 0) {
      // A read cut short by a signal is retried instead of failing the load.
      if (errno == EINTR) continue;
      reason = ErrnoText("The file cannot be read");
      return std::nullopt;
    }
    bytes.append(chunk, static_cast<std::size_t>(got));
  }
  return bytes;
}

bool ReplaceFileBytes(const std::filesystem::path& path, std::string_view bytes,
                      std::string& reason) {
  static std::atomic<unsigned> counter{0};
  std::filesystem::path temp = path;
  // The temporary name sits beside `path` (for example "doc.xml.tmp-4242-0"), so the rename stays
  // within one directory. The process id and the atomic counter keep concurrent saves from
  // different processes and threads apart.
  temp += ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
  // O_EXCL fails on a leftover file of the same name instead of reusing it, and O_NOFOLLOW refuses
  // a symbolic link planted at that name.
  platform::UniqueFd fd(
      ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666));
  if (!fd) {
    reason = ErrnoText("The file cannot be created");
    return false;
  }
  struct stat existing {};
  // stat follows links, so the bits copied are those of the file the save replaces; without an
  // existing file the new one keeps 0666 less the umask.
  if (::stat(path.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) {
    ::fchmod(fd.get(), existing.st_mode & 07777);
  }
  bool written = true;
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t put = ::write(fd.get(), bytes.data() + done, bytes.size() - done);
    // A write of zero bytes counts as a failure, so the loop cannot spin forever without making
    // progress.
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      written = false;
      break;
    }
    done += static_cast<std::size_t>(put);
  }
  // fsync runs before the rename, so the file that takes the old name already has its bytes on
  // storage.
  if (!written || ::fsync(fd.get()) != 0) {
    reason = ErrnoText("The file cannot be written");
    // The descriptor is closed before the temporary file is unlinked. The reason was taken first,
    // while errno still held the write or fsync error.
    fd.reset();
    ::unlink(temp.c_str());
    return false;
  }
  fd.reset();
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    // The reason is taken before unlink, which could change errno.
    reason = ErrnoText("The file cannot be replaced");
    ::unlink(temp.c_str());
    return false;
  }
  return true;
}

}  // namespace pw::support::xml
