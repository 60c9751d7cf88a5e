// Reading, caching and atomically replacing one hive file.
#include "hive_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <system_error>

#include "hive_text.h"
#include "platform/win_error.h"

namespace pw::platform::registry::detail {

namespace {

// This maps errno from a failed write step to a Windows code. Any errno not listed becomes
// ERROR_CANTWRITE.
std::uint32_t WriteError(int err) {
  switch (err) {
    case EACCES:
    case EPERM:
    case EROFS:
      return win::ERROR_ACCESS_DENIED;
    case ENOSPC:
    case EDQUOT:
      return win::ERROR_DISK_FULL;
    default:
      return win::ERROR_CANTWRITE;
  }
}

// The loop is needed because write may accept only part of the text. EINTR is retried, and any
// other error fails.
bool WriteAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// The whole file through pread, so a descriptor shared with a forked process
// never has its offset moved under it.
bool ReadAll(int fd, std::string& text) {
  // The file is read 64 KiB at a time at rising offsets until pread returns 0 at end of file.
  text.clear();
  char buffer[65536];
  off_t offset = 0;
  while (true) {
    const ssize_t n = ::pread(fd, buffer, sizeof buffer, offset);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) return true;
    text.append(buffer, static_cast<std::size_t>(n));
    offset += n;
  }
}

}  // namespace

HiveFile::HiveFile(std::filesystem::path path, mode_t mode) : path_(std::move(path)), mode_(mode) {}

// Device, inode, size and nanosecond mtime must all match. A file replaced by rename has a new
// inode, so it counts as changed even at the same size.
bool HiveFile::SameIdentity(const Identity& a, const struct stat& b) {
  return a.dev == b.st_dev && a.ino == b.st_ino && a.size == b.st_size && a.mtime.tv_sec == b.st_mtim.tv_sec &&
         a.mtime.tv_nsec == b.st_mtim.tv_nsec;
}

// This runs with mutex_ held by Read or Modify and makes root_ match the file. It reparses only
// when the file's identity has changed.
std::uint32_t HiveFile::RefreshLocked() {
  struct stat st {};
  if (::stat(path_.c_str(), &st) != 0) {
    // A missing file or directory is treated as an empty hive. Any other stat error is a read
    // failure.
    if (errno != ENOENT && errno != ENOTDIR) return win::ERROR_CANTREAD;
    // An empty tree already made for a missing file is kept rather than rebuilt.
    if (!root_ || !missing_) {
      root_ = std::make_unique<Node>();
      missing_ = true;
      cached_fd_.reset();
    }
    return win::ERROR_SUCCESS;
  }
  if (root_ && !missing_ && SameIdentity(cached_, st)) return win::ERROR_SUCCESS;
  // A file already reported bad and still unchanged returns ERROR_BADDB without being parsed
  // again.
  if (reported_bad_ && SameIdentity(bad_, st)) return win::ERROR_BADDB;

  UniqueFd fd(::open(path_.c_str(), O_RDONLY | O_CLOEXEC));
  // If the file vanished between stat and open, the call starts over and takes the missing-file
  // path.
  if (!fd.valid()) return errno == ENOENT ? RefreshLocked() : win::ERROR_CANTREAD;
  // A file is only ever replaced whole by this registry; a person's editor may
  // still write one in place, so read until it holds still.
  std::string text;
  struct stat before {};
  for (int attempt = 0;; ++attempt) {
    struct stat after {};
    if (::fstat(fd.get(), &before) != 0 || !ReadAll(fd.get(), text) || ::fstat(fd.get(), &after) != 0) {
      return win::ERROR_CANTREAD;
    }
    // The read is accepted when size and mtime are the same before and after it. The fifth read
    // (attempt 4) is accepted whatever they show.
    if ((before.st_size == after.st_size && before.st_mtim.tv_sec == after.st_mtim.tv_sec &&
         before.st_mtim.tv_nsec == after.st_mtim.tv_nsec) ||
        attempt == 4) {
      // The identity comes from the stat taken after the read.
      before = after;
      break;
    }
  }
  const Identity identity{before.st_dev, before.st_ino, before.st_size, before.st_mtim};

  auto root = std::make_unique<Node>();
  ParseError error;
  if (!ParseHiveText(text, *root, error)) {
    // After a parse error no tree is cached, so each call rechecks the file. The message is
    // printed once for each bad file identity.
    root_.reset();
    cached_fd_.reset();
    if (!(reported_bad_ && SameIdentity(bad_, before))) {
      std::fprintf(stderr, "pw5150 registry: %s:%zu: %s; the file is left as it is\n", path_.c_str(), error.line,
                   error.reason.c_str());
    }
    reported_bad_ = true;
    bad_ = identity;
    return win::ERROR_BADDB;
  }
  root_ = std::move(root);
  missing_ = false;
  cached_ = identity;
  cached_fd_ = std::move(fd);
  return win::ERROR_SUCCESS;
}

std::uint32_t HiveFile::StoreLocked(const Node& root) {
  const std::string text = WriteHiveText(root);
  const std::filesystem::path folder = path_.parent_path();
  // The temp file sits in the same directory, so the rename stays within one file system. mkostemp
  // replaces the XXXXXX with a unique suffix.
  std::string temp = (folder / ("." + path_.filename().string() + ".XXXXXX")).string();
  UniqueFd fd(::mkostemp(temp.data(), O_CLOEXEC));
  if (!fd.valid()) return WriteError(errno);
  struct stat st {};
  // fchmod sets mode_ on the temp file, because mkostemp creates it for the owner only. fsync
  // comes before the rename so the new name never points at unwritten data, and fstat gives the
  // identity cached below.
  if (::fchmod(fd.get(), mode_) != 0 || !WriteAll(fd.get(), text) || ::fsync(fd.get()) != 0 ||
      ::fstat(fd.get(), &st) != 0 || ::rename(temp.c_str(), path_.c_str()) != 0) {
    // errno is read before unlink can change it.
    const std::uint32_t error = WriteError(errno);
    ::unlink(temp.c_str());
    return error;
  }
  // The rename itself must survive a crash too.
  UniqueFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // A failed directory fsync is not reported, since the file is already in place.
  if (dir.valid()) ::fsync(dir.get());

  // Caching the new identity makes the next refresh treat this write as current, so it does not
  // reparse it.
  cached_ = Identity{st.st_dev, st.st_ino, st.st_size, st.st_mtim};
  cached_fd_ = std::move(fd);
  missing_ = false;
  return win::ERROR_SUCCESS;
}

std::uint32_t HiveFile::Read(const std::function<void(const Node& root)>& read) {
  std::lock_guard lock(mutex_);
  const std::uint32_t error = RefreshLocked();
  if (error != win::ERROR_SUCCESS) return error;
  // The callback runs with mutex_ held, and only after the refresh has succeeded.
  read(*root_);
  return win::ERROR_SUCCESS;
}

std::uint32_t HiveFile::Modify(const std::function<std::uint32_t(Node& root, bool& changed)>& change) {
  std::lock_guard lock(mutex_);
  std::error_code ec;
  // The folder is created first so the lock file and the temp file can be made in it.
  std::filesystem::create_directories(path_.parent_path(), ec);
  if (ec) return WriteError(ec.value());
  const std::string lock_path = path_.string() + ".lock";
  // The flock goes on a side .lock file, not on the hive itself. The hive is replaced by rename,
  // so a lock on it would stay on the old inode. mutex_ orders threads in this process, and the
  // flock orders other processes.
  UniqueFd lock_fd(::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, mode_));
  if (!lock_fd.valid()) return WriteError(errno);
  while (::flock(lock_fd.get(), LOCK_EX) != 0) {
    if (errno != EINTR) return win::ERROR_CANTWRITE;
  }
  // The refresh happens only after the lock is held, so the change is applied to the latest file.
  std::uint32_t error = RefreshLocked();
  if (error != win::ERROR_SUCCESS) return error;
  bool changed = false;
  error = change(*root_, changed);
  // A change that fails, or that reports no change, writes nothing. The lock is released when
  // lock_fd closes.
  if (error != win::ERROR_SUCCESS || !changed) return error;
  error = StoreLocked(*root_);
  // What is in memory was not stored: read the file afresh next time.
  if (error != win::ERROR_SUCCESS) root_.reset();
  return error;
}

bool HiveFile::Writable() const {
  std::error_code ec;
  // An existing file is writable if access says so. Otherwise the nearest existing ancestor must
  // be writable, because Modify creates the folders below it.
  if (std::filesystem::exists(path_, ec)) return ::access(path_.c_str(), W_OK) == 0;
  std::filesystem::path folder = path_.parent_path();
  while (!folder.empty() && !std::filesystem::exists(folder, ec)) {
    // The walk stops at the root, whose parent is itself.
    if (folder == folder.parent_path()) break;
    folder = folder.parent_path();
  }
  // A bare relative file name has no folder, so the current directory is checked instead.
  return ::access(folder.empty() ? "." : folder.c_str(), W_OK) == 0;
}

}  // namespace pw::platform::registry::detail
