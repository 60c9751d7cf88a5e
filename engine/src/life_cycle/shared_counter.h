// SharedCounter: one 32-bit counter in a small file mapped by every process that opens it.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>

#include "platform/unique_fd.h"

namespace pw::engine {

class SharedCounter {
 public:
  // Opens (or creates, readable and writable by every account) the counter file
  // and maps it; valid() is false when that fails.
  explicit SharedCounter(const std::filesystem::path& file);
  ~SharedCounter();
  SharedCounter(const SharedCounter&) = delete;
  SharedCounter& operator=(const SharedCounter&) = delete;

  bool valid() const { return value_ != nullptr; }
  // Interlocked add; returns the new value (0 when not valid).
  std::int32_t Add(std::int32_t delta);
  std::int32_t Load() const;

 private:
  platform::UniqueFd fd_;
  std::int32_t* value_ = nullptr;
};

// The mapping is shared by both widths: the counter must be a plain lock-free 32-bit word.
static_assert(std::atomic_ref<std::int32_t>::is_always_lock_free);
static_assert(sizeof(std::int32_t) == 4);

}  // namespace pw::engine
