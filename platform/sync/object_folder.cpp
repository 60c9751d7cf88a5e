// Object names and the files of an object in its namespace folder.
#include "object_folder.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/root.h"

namespace pw::platform::sync {

namespace {

constexpr std::string_view kGlobalPrefix = "Global\\";
constexpr std::string_view kLocalPrefix = "Local\\";

}  // namespace

std::optional<ObjectName> ParseObjectName(std::string_view utf8_name) {
  ObjectName name;
  if (utf8_name.starts_with(kGlobalPrefix)) {
    name.global = true;
    utf8_name.remove_prefix(kGlobalPrefix.size());
  } else if (utf8_name.starts_with(kLocalPrefix)) {
    utf8_name.remove_prefix(kLocalPrefix.size());
  }
  name.stem = EncodeNameComponent(utf8_name);
  if (name.stem.empty()) return std::nullopt;
  return name;
}

// Compares device and inode of the open file with the entry listed under `name`, not following a
// link, so a symlink or a file swapped in under the name gives false.
bool NamesFile(int folder, const std::string& name, int fd) {
  struct stat open {}, listed {};
  return ::fstat(fd, &open) == 0 && ::fstatat(folder, name.c_str(), &listed, AT_SYMLINK_NOFOLLOW) == 0 &&
         open.st_dev == listed.st_dev && open.st_ino == listed.st_ino;
}

// A failed token removal is ignored; only the object file decides the result, and ENOENT counts as
// already removed.
bool RemoveObjectFiles(int folder, const std::string& stem) {
  ::unlinkat(folder, TokenFileName(stem).c_str(), 0);
  return ::unlinkat(folder, ObjectFileName(stem).c_str(), 0) == 0 || errno == ENOENT;
}

// The process id, a per-process counter and a random number keep names from different processes
// and calls apart; the leading dot keeps them clear of stems.
std::string UnusedName(std::string_view suffix) {
  static std::atomic<std::uint32_t> serial{0};
  std::random_device random;
  return "." + std::to_string(::getpid()) + "." + std::to_string(serial.fetch_add(1)) + "." +
         std::to_string(random()) + std::string(suffix);
}

bool ClearName(int folder, const std::string& name) {
  if (::unlinkat(folder, name.c_str(), 0) == 0 || errno == ENOENT) return true;
  // Only a directory goes on to the next steps; any other unlink failure leaves the name taken.
  if (errno != EISDIR) return false;
  if (::unlinkat(folder, name.c_str(), AT_REMOVEDIR) == 0 || errno == ENOENT) return true;
  // ENOTEMPTY or EEXIST means the folder has contents, so it is renamed aside rather than emptied.
  if (errno != ENOTEMPTY && errno != EEXIST) return false;
  return ::renameat(folder, name.c_str(), folder, UnusedName(".gone").c_str()) == 0 || errno == ENOENT;
}

}  // namespace pw::platform::sync
