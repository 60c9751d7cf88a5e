// SharedCounter: one 32-bit counter in a small file that every process that opens it reads and writes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

#include "platform/unique_fd.h"

namespace pw::engine {

// Every account may write the file, so it is never mapped (a truncation would
// crash each mapper) and its lock is never waited on without a limit.
class SharedCounter {
 public:
  // Opens (or creates, readable and writable by every account) the counter file;
  // valid() is false when that fails.
  explicit SharedCounter(const std::filesystem::path& file);
  SharedCounter(const SharedCounter&) = delete;
  SharedCounter& operator=(const SharedCounter&) = delete;

  bool valid() const { return fd_.valid(); }
  // Adds under the file's lock; the new value, or nullopt when the lock stayed
  // held beyond its limit or the file could not be written.
  std::optional<std::int32_t> Add(std::int32_t delta);
  std::int32_t Load() const;  // 0 when it cannot be read

 private:
  platform::UniqueFd fd_;
};

}  // namespace pw::engine
