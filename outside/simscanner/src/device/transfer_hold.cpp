// The hold on a command's bulk reads.
#include "device/transfer_hold.h"

#include <chrono>

namespace pw::simscanner {

void TransferHold::Set(bool held) {
  std::lock_guard lock(mutex_);
  held_ = held;
}

bool TransferHold::held() const {
  std::lock_guard lock(mutex_);
  return held_;
}

bool TransferHold::Wait(std::uint32_t timeout_ms) {
  std::unique_lock lock(mutex_);
  ++waiting_;
  const auto let_go = [this] { return !held_; };
  bool released = true;
  // A zero time-out waits with no limit, so released stays true. Otherwise wait_for returns the
  // predicate at the deadline, which is false while still held.
  if (timeout_ms == 0) released_.wait(lock, let_go);
  else released = released_.wait_for(lock, std::chrono::milliseconds(timeout_ms), let_go);
  --waiting_;
  // This is cleared on both outcomes, so after a time-out the next command's reads do not inherit
  // the hold.
  held_ = false;
  return released;
}

void TransferHold::Release() {
  {
    std::lock_guard lock(mutex_);
    held_ = false;
  }
  // It notifies after unlocking, so each woken waiter can take the lock at once and see held_
  // false.
  released_.notify_all();
}

bool TransferHold::waiting() const {
  std::lock_guard lock(mutex_);
  // waiting_ counts every thread inside Wait, so several transfers may wait together.
  return waiting_ > 0;
}

}  // namespace pw::simscanner
