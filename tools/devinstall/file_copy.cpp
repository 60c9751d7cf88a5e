// Copying the service program into a program copy, and naming a disk too full to hold it.
#include "file_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "platform/unique_fd.h"

namespace pw::devinstall {

namespace {

std::error_code LastError() { return {errno, std::generic_category()}; }

// The bytes of `in` appended to `out`; the first error met.
std::error_code CopyBytes(int in, int out) {
  std::array<char, 64 * 1024> buffer;
  for (;;) {
    const ssize_t got = ::read(in, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return LastError();
    if (got == 0) return {};
    for (ssize_t done = 0; done < got;) {
      const ssize_t written = ::write(out, buffer.data() + done, static_cast<std::size_t>(got - done));
      if (written < 0 && errno == EINTR) continue;
      if (written < 0) return LastError();
      // A write that takes nothing has found no room.
      if (written == 0) return std::make_error_code(std::errc::no_space_on_device);
      done += written;
    }
  }
}

// `made`: whether `to` was made, to be removed when the copy failed.
std::error_code CopyInto(const std::filesystem::path& from, const std::filesystem::path& to, bool& made) {
  const platform::UniqueFd in(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat source {};
  if (!in || ::fstat(in.get(), &source) != 0) return LastError();
  platform::UniqueFd out(::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR));
  if (!out) return LastError();
  made = true;
  if (const std::error_code error = CopyBytes(in.get(), out.get())) return error;
  // The umask took no part in the permissions of the file copied.
  if (::fchmod(out.get(), source.st_mode & 07777) != 0) return LastError();
  // Some file systems report a full disk only when the file is closed.
  if (::close(out.release()) != 0) return LastError();
  return {};
}

}  // namespace

std::error_code CopyToNewFile(const std::filesystem::path& from, const std::filesystem::path& to) {
  bool made = false;
  const std::error_code error = CopyInto(from, to, made);
  if (error && made) {
    std::error_code ignored;
    std::filesystem::remove(to, ignored);
  }
  return error;
}

std::string DiskFullWords(const std::filesystem::path& folder, std::uintmax_t needed) {
  std::string words = "the disk is full (";
  struct statvfs disk {};
  if (::statvfs(folder.c_str(), &disk) == 0) {
    words += std::to_string(static_cast<std::uintmax_t>(disk.f_bavail) * disk.f_frsize / 1024) + " KiB free, ";
  }
  return words + std::to_string(needed / 1024) + " KiB needed)";
}

}  // namespace pw::devinstall
