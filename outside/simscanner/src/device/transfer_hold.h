// A command whose bulk reads wait until the control side lets them go.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace pw::simscanner {

// It has its own lock, apart from the device's: a transfer waits on it with the
// bulk lock held, and the control side releases it whatever else is locked.
class TransferHold {
 public:
  // Whether the command that starts now is held.
  void Set(bool held);
  bool held() const;
  // Waits until released; false when the host's time-out (0: none) passed
  // first, which ends the hold too: that host has given up on the command.
  bool Wait(std::uint32_t timeout_ms);
  // Lets the held command go on at once.
  void Release();
  // Whether a transfer waits now.
  bool waiting() const;

 private:
  mutable std::mutex mutex_;
  std::condition_variable released_;
  bool held_ = false;
  std::uint32_t waiting_ = 0;
};

}  // namespace pw::simscanner
