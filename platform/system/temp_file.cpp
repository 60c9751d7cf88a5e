// Delete-on-close temporary files with their space reserved at creation.
#include "platform/system/temp_file.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <utility>

namespace pw::platform {

namespace {

std::string Describe(const std::string& what, const std::filesystem::path& where, int error) {
  // The message names the action, the folder and the strerror text of the error number.
  return what + " in " + where.string() + ": " + std::strerror(error);
}

// O_TMPFILE gives a file that never has a name; file systems without it get a
// named file that is unlinked before anyone else can use it.
int OpenUnnamed(const std::filesystem::path& folder) {
  // With O_TMPFILE, the path given is the folder itself, and the file gets mode 0600.
  const int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
  // Only these error numbers mean O_TMPFILE is not supported and lead to the fallback; any other
  // error, such as a permission error, returns -1 with errno left for the caller.
  if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return -1;

  std::string pattern = (folder / "pw5150-XXXXXX").string();
  // mkostemp replaces the XXXXXX in the buffer in place with a unique name and creates the file.
  const int named = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (named < 0) return -1;
  ::unlink(pattern.c_str());
  // The name is gone, but the descriptor still refers to the file until it is closed.
  return named;
}

// Allocates the file's blocks; the error number, or 0.
int Reserve(int fd, std::uint64_t size) {
  int result = 0;
  do {
    // Mode 0 allocates the blocks and also extends the file size; a call broken by a signal is
    // retried.
    result = ::fallocate(fd, 0, 0, static_cast<off_t>(size));
  } while (result != 0 && errno == EINTR);
  if (result == 0) return 0;
  // Any error other than "not supported" is returned as it is.
  if (errno != EOPNOTSUPP) return errno;
  // Without fallocate, posix_fallocate writes every block itself: refuse first
  // what cannot fit, rather than fill the disk and fail at the end.
  struct statvfs space {};
  // Compares the fragments needed with the free fragments; for example, 1 GiB with 4096-byte
  // fragments needs 262144. If fstatvfs fails, the check is skipped.
  if (::fstatvfs(fd, &space) == 0 && space.f_frsize > 0 &&
      size / space.f_frsize > static_cast<std::uint64_t>(space.f_bavail)) {
    return ENOSPC;
  }
  // posix_fallocate reports its error as its result, not through errno.
  return ::posix_fallocate(fd, 0, static_cast<off_t>(size));
}

}  // namespace

std::filesystem::path TempFolder() {
  std::error_code error;
  // temp_directory_path takes TMPDIR into account, as the test shows, and reports an error when
  // the result is not an existing folder.
  std::filesystem::path folder = std::filesystem::temp_directory_path(error);
  if (error) {
    throw TempFileError(TempFileFailure::NoTempFolder, error.value(),
                        "No temporary folder: " + error.message());
  }
  return folder;
}

TempFile TempFile::Create(std::uint64_t size, const std::filesystem::path& folder) {
  std::error_code error;
  // A path that does not exist, or is not a folder, is refused; ENOTDIR is used when the check
  // itself reported no error.
  if (!std::filesystem::is_directory(folder, error)) {
    throw TempFileError(TempFileFailure::NoTempFolder, error ? error.value() : ENOTDIR,
                        "The temporary folder " + folder.string() + " is not a folder");
  }
  const int fd = OpenUnnamed(folder);
  if (fd < 0) {
    // errno is saved before the message is built, because the string work could change it.
    const int saved = errno;
    throw TempFileError(TempFileFailure::CannotCreate, saved, Describe("Cannot create a temporary file", folder, saved));
  }
  // The descriptor is wrapped before the size checks, so an exception below closes it through the
  // destructor and the unnamed file disappears.
  TempFile file(fd, size);
  // A size beyond off_t cannot be passed to fallocate; ~0, for example, is reported as DiskFull
  // with EFBIG.
  if (size > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) {
    throw TempFileError(TempFileFailure::DiskFull, EFBIG,
                        "Cannot reserve " + std::to_string(size) + " bytes for a temporary file in " +
                            folder.string() + ": " + std::strerror(EFBIG));
  }
  // A size of zero skips reservation and leaves an empty file.
  if (size > 0) {
    const int result = Reserve(fd, size);
    if (result != 0) {
      throw TempFileError(TempFileFailure::DiskFull, result,
                          "Cannot reserve " + std::to_string(size) + " bytes for a temporary file in " +
                              folder.string() + ": " + std::strerror(result));
    }
  }
  return file;
}

TempFile::TempFile(TempFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), size_(std::exchange(other.size_, 0)) {}

TempFile& TempFile::operator=(TempFile&& other) noexcept {
  if (this != &other) {
    // The object's own descriptor is closed before it takes the other's; moving an object into
    // itself does nothing.
    Close();
    fd_ = std::exchange(other.fd_, -1);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

TempFile::~TempFile() { Close(); }

void TempFile::Close() noexcept {
  // Closing the last descriptor of an unnamed file frees its space; setting -1 makes a second
  // Close harmless.
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

std::size_t TempFile::ReadAt(std::uint64_t offset, void* data, std::size_t length) const {
  auto* out = static_cast<char*>(data);
  std::size_t done = 0;
  while (done < length) {
    // Positioned reads leave the descriptor's file offset untouched.
    const ssize_t n = ::pread(fd_, out + done, length - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    // End of file (0) or an error other than EINTR stops the loop, and the bytes read so far are
    // returned, so callers compare the result with length.
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

std::size_t TempFile::WriteAt(std::uint64_t offset, const void* data, std::size_t length) {
  const auto* in = static_cast<const char*>(data);
  std::size_t done = 0;
  while (done < length) {
    // Writes in the same way as ReadAt: EINTR is retried, and a short count is returned on any
    // other failure.
    const ssize_t n = ::pwrite(fd_, in + done, length - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

}  // namespace pw::platform
