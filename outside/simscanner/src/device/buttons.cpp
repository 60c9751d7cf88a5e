// Button presses become queued interrupt reports.
#include "device/buttons.h"

#include <sys/eventfd.h>

namespace pw::simscanner {

// Byte 0 is 0xC1 for a long press and 0x81 for a short one. The 8-bit sequence starts at 1 for the
// first press and wraps after 255.
bool Buttons::Press(std::uint8_t code, bool long_press) {
  if (code != kSimplexButton && code != kDuplexButton) return false;
  std::lock_guard lock(mutex_);
  InterruptReport report{};
  report[0] = static_cast<std::uint8_t>(0x80 | (long_press ? 0x40 : 0x00) | 1);
  report[1] = code;
  report[6] = ++sequence_;
  // The queue keeps at most kQueueLimit reports (32), dropping the oldest.
  if (queue_.size() >= kQueueLimit) queue_.pop_front();  // an unread old press is lost
  queue_.push_back(report);
  // Waiters are signalled under the lock, after the push, so a woken reader's Take finds the
  // report.
  for (int fd : waiters_) eventfd_write(fd, 1);
  return true;
}

// Reports come out first in, first out.
std::optional<InterruptReport> Buttons::Take() {
  std::lock_guard lock(mutex_);
  if (queue_.empty()) return std::nullopt;
  InterruptReport report = queue_.front();
  queue_.pop_front();
  return report;
}

void Buttons::Clear() {
  std::lock_guard lock(mutex_);
  queue_.clear();
}

std::size_t Buttons::Pending() const {
  std::lock_guard lock(mutex_);
  return queue_.size();
}

void Buttons::AddWaiter(int event_fd) {
  std::lock_guard lock(mutex_);
  waiters_.insert(event_fd);
}

void Buttons::RemoveWaiter(int event_fd) {
  std::lock_guard lock(mutex_);
  waiters_.erase(event_fd);
}

}  // namespace pw::simscanner
