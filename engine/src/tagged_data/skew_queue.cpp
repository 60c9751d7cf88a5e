// The skew-angle queue.
#include "tagged_data/skew_queue.h"

#include <algorithm>

namespace pw::engine::tagged_data {

SkewQueue::SkewQueue() { entries_.fill(kFreeSkewEntry); }

void SkewQueue::Reset() {
  std::lock_guard lock(mutex_);
  entries_.fill(kFreeSkewEntry);
}

bool SkewQueue::Push(const SkewEntry& entry) {
  std::lock_guard lock(mutex_);
  for (SkewEntry& slot : entries_) {
    // Only the first byte marks a free entry.
    if (slot[0] == 0xFF) {
      slot = entry;
      return true;
    }
  }
  return false;
}

SkewEntry SkewQueue::Pop() {
  std::lock_guard lock(mutex_);
  // When the queue is empty, the front entry is free, so the caller gets 0xFF 0xFF.
  const SkewEntry first = entries_.front();
  std::move(entries_.begin() + 1, entries_.end(), entries_.begin());
  entries_.back() = kFreeSkewEntry;
  return first;
}

SkewQueue& KeptSkewQueue() {
  // Built on first use and shared by the I/O thread and callers.
  static SkewQueue queue;
  return queue;
}

}  // namespace pw::engine::tagged_data
