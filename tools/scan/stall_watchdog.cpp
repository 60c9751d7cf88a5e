// Ends a run that stops making progress, so that the scan command never hangs on a scanner or driver that went silent.
#include "stall_watchdog.h"

namespace pw::scan {

StallWatchdog::StallWatchdog(std::chrono::milliseconds limit, std::function<void()> on_stall)
    : limit_(limit), on_stall_(std::move(on_stall)), last_feed_(std::chrono::steady_clock::now()),
      thread_([this] { Watch(); }) {}

StallWatchdog::~StallWatchdog() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void StallWatchdog::Feed() {
  const std::lock_guard lock(mutex_);
  last_feed_ = std::chrono::steady_clock::now();
}

void StallWatchdog::Watch() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    const auto deadline = last_feed_ + limit_;
    if (std::chrono::steady_clock::now() >= deadline) {
      lock.unlock();
      on_stall_();
      return;
    }
    wake_.wait_until(lock, deadline);
  }
}

}  // namespace pw::scan
