// AttachFolder: the account's own folder in which each of its processes that has the engine loaded keeps an entry.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "life_cycle/count_folder.h"
#include "platform/unique_fd.h"

namespace pw::engine {

// Each account counts its own processes in a folder of its own (count_folder.h):
// each process's entry is a file of its own, locked by that process while it
// counts itself, and the count is the number of live processes whose entries
// show them so. An entry whose process ended is no longer counted, however it
// ended.
class AttachFolder {
 public:
  explicit AttachFolder(CountFolder folder);
  AttachFolder(const AttachFolder&) = delete;
  AttachFolder& operator=(const AttachFolder&) = delete;

  bool valid() const { return folder_.valid(); }
  // Adds this process's entry; false when none could be made.
  bool Enter();
  // Removes the entry Enter made. A forked child, which shares the entry's lock
  // but is not the process it names, only lets go of it.
  void Leave();
  // The live processes of this account that have an entry, this one included
  // when it entered; entries of ended processes are removed.
  std::int32_t CountLive() const;

 private:
  platform::UniqueFd folder_;
  std::filesystem::path path_;
  platform::UniqueFd entry_;
  std::string entry_name_;
  pid_t entry_pid_ = 0;
};

}  // namespace pw::engine
