// The skew-angle queue: 100 two-byte entries that the I/O thread fills during a continuous scan and tag 50 empties.
//
// An entry whose first byte is 0xFF is free. Guarded by its own lock, as the
// I/O thread and a caller's thread use it at once.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>

namespace pw::engine::tagged_data {

inline constexpr std::size_t kSkewQueueEntries = 100;
using SkewEntry = std::array<std::uint8_t, 2>;
inline constexpr SkewEntry kFreeSkewEntry = {0xFF, 0xFF};

class SkewQueue {
 public:
  SkewQueue();
  // StartScanJob: every entry free.
  void Reset();
  // The I/O thread: the device's 2-byte reply into the first free entry; false
  // (the angle is dropped) when every entry is taken.
  bool Push(const SkewEntry& entry);
  // Tag 50: the first entry as stored; the others move down and the last becomes free.
  SkewEntry Pop();

 private:
  std::mutex mutex_;
  std::array<SkewEntry, kSkewQueueEntries> entries_;
};

SkewQueue& KeptSkewQueue();

}  // namespace pw::engine::tagged_data
