// AttachFolder: the shared folder in which each process that has the engine loaded keeps an entry.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/unique_fd.h"

namespace pw::engine {

// Every account adds entries, so nothing here is a value that another account
// could rewrite or a lock that it could hold: each process's entry is a file of
// its own account, locked by that process while it counts itself, and the count
// is the number of live processes whose entries show them so. An entry whose
// process ended is no longer counted, however it ended.
class AttachFolder {
 public:
  // Opens (or makes: sticky, every account may add entries) the folder;
  // valid() is false when that fails.
  explicit AttachFolder(const std::filesystem::path& folder);
  AttachFolder(const AttachFolder&) = delete;
  AttachFolder& operator=(const AttachFolder&) = delete;

  bool valid() const { return folder_.valid(); }
  // Adds this process's entry; false when none could be made.
  bool Enter();
  // Removes the entry Enter made. A forked child, which shares the entry's lock
  // but is not the process it names, only lets go of it.
  void Leave();
  // The live processes that have an entry, this one included when it entered;
  // entries of ended processes are removed where this account may.
  std::int32_t CountLive() const;

 private:
  platform::UniqueFd folder_;
  std::filesystem::path path_;
  platform::UniqueFd entry_;
  std::string entry_name_;
  pid_t entry_pid_ = 0;
};

}  // namespace pw::engine
