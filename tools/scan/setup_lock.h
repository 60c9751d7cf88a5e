// Keeps the HAL set-up of scans started side by side in one root from meeting: one registers at a time.
#pragma once

#include <chrono>
#include <string>

namespace pw::scan {

// Holds an exclusive lock on a file in the root's data folder while it lives.
// The wait is bounded: another account's scan cannot hold this one for ever.
class SetupLock {
 public:
  explicit SetupLock(std::chrono::milliseconds limit = std::chrono::seconds(30));
  ~SetupLock();
  SetupLock(const SetupLock&) = delete;
  SetupLock& operator=(const SetupLock&) = delete;

  // Empty when held, else why not.
  const std::string& failure() const { return failure_; }

 private:
  int fd_ = -1;
  std::string failure_;
};

}  // namespace pw::scan
