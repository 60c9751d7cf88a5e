// Ends a run that stops making progress, so that the scan command never hangs on a scanner or driver that went silent.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace pw::scan {

class StallWatchdog {
 public:
  // Calls `on_stall` on the watchdog's thread when Feed was not called for
  // `limit`; `on_stall` is expected to end the process.
  StallWatchdog(std::chrono::milliseconds limit, std::function<void()> on_stall);
  ~StallWatchdog();
  StallWatchdog(const StallWatchdog&) = delete;
  StallWatchdog& operator=(const StallWatchdog&) = delete;

  // The run moved on: the time limit starts again.
  void Feed();

 private:
  void Watch();

  const std::chrono::milliseconds limit_;
  const std::function<void()> on_stall_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::chrono::steady_clock::time_point last_feed_;
  bool stopping_ = false;
  std::thread thread_;  // last: starts once the members above exist
};

}  // namespace pw::scan
