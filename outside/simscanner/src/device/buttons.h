// The two front-panel buttons of the simulated PW5150 and their interrupt reports.
//
// A press queues one 8-byte report: byte 0 = 0x80 (event) | 0x40 (long press) | 1
// (one code follows), byte 1 = the button code (2 "Simplex", 3 "Duplex"), byte 6 =
// the event's sequence number. Each interrupt read takes the oldest report.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <set>

namespace pw::simscanner {

using InterruptReport = std::array<std::uint8_t, 8>;

inline constexpr std::uint8_t kSimplexButton = 2;
inline constexpr std::uint8_t kDuplexButton = 3;

class Buttons {
 public:
  // False for a code that is not one of the two buttons.
  bool Press(std::uint8_t code, bool long_press);
  std::optional<InterruptReport> Take();
  void Clear();
  std::size_t Pending() const;

  // Readers waiting for a report register an eventfd that a press signals.
  void AddWaiter(int event_fd);
  void RemoveWaiter(int event_fd);

 private:
  static constexpr std::size_t kQueueLimit = 32;
  mutable std::mutex mutex_;
  std::deque<InterruptReport> queue_;
  std::set<int> waiters_;
  std::uint8_t sequence_ = 0;
};

}  // namespace pw::simscanner
