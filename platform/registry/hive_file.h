// One hive file: its parsed tree cached per process, read lock-free, changed under a file lock with atomic replace.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>

#include "hive.h"
#include "platform/unique_fd.h"

namespace pw::platform::registry::detail {

using platform::UniqueFd;

class HiveFile {
 public:
  // `mode` is given to the file when this process creates or replaces it.
  HiveFile(std::filesystem::path path, mode_t mode);

  // Runs `read` on the current tree. The file is parsed again only when it is
  // another file (an atomic replace) or was changed in place since the last
  // call. A missing file is an empty hive. ERROR_BADDB for a malformed file,
  // ERROR_CANTREAD when it cannot be read.
  std::uint32_t Read(const std::function<void(const Node& root)>& read);

  // Runs `change` on the current tree while holding the hive's lock file, and
  // stores the result with an atomic replace when it answers ERROR_SUCCESS and
  // sets `changed`. `change` must leave the tree untouched when it fails.
  std::uint32_t Modify(const std::function<std::uint32_t(Node& root, bool& changed)>& change);

  // Whether this process may change the file (its mode, or its folder's when
  // it does not exist yet).
  bool Writable() const;

  const std::filesystem::path& path() const { return path_; }

 private:
  struct Identity {
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    timespec mtime{};
  };

  std::uint32_t RefreshLocked();
  std::uint32_t StoreLocked(const Node& root);
  static bool SameIdentity(const Identity& a, const struct stat& b);

  const std::filesystem::path path_;
  const mode_t mode_;
  std::mutex mutex_;
  // The tree of the file as last read or written; null when not loaded or when
  // the file is missing (then `missing_` is set).
  std::unique_ptr<Node> root_;
  bool missing_ = false;
  // The file the tree came from, held open so its inode number cannot be
  // handed to a later file while the cache trusts it.
  UniqueFd cached_fd_;
  Identity cached_{};
  // The identity last found malformed, so its error is told once.
  bool reported_bad_ = false;
  Identity bad_{};
};

}  // namespace pw::platform::registry::detail
