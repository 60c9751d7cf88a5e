// How the scan client waits for a warming lamp: the driver answers "warming up" at once, and the client reads again.
#pragma once

#include <chrono>
#include <functional>
#include <string>

namespace pw::scan {

// The driver ends a job whose lamp is not ready with "warming up" and leaves
// the wait to its client, which reads again: the first time at once, so a
// lamp that is ready as soon as it is switched on costs the batch nothing,
// then one read starting every interval, whatever a read costs, so no batch
// loses more than one interval past the moment the lamp is ready. A lamp
// still cold when the bound is spent is a failure of the batch, never a wait
// without end. The bound is time on the clock, not a count of reads: reads
// that are slow make fewer of them, never a longer wait than the message says.
class LampWait {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds kInterval{100};
  // A lamp warms up within seconds; the bound only ends a wait on one that never does.
  static constexpr std::chrono::seconds kBound{60};
  using Pause = std::function<void(Clock::duration)>;
  using Now = std::function<Clock::time_point()>;

  // `pause` waits what is due before the next read, and `now` reads the
  // clock: a thread sleep and the steady clock unless a test gives its own.
  explicit LampWait(Pause pause = {}, Now now = {});

  // After a read that answered "warming up": true when the client is to read
  // again (this call has paused whatever was due), false when the bound is spent.
  bool ReadAgain();
  // After a read with any other answer: a later warm-up gets the whole bound.
  void Reset();
  // What the user reads when ReadAgain said no, for the page `where`.
  std::string Failure(const std::string& where) const;

 private:
  Pause pause_;
  Now now_;
  bool waiting_ = false;
  Clock::time_point started_;    // when this wait's first read again began
  Clock::time_point last_read_;  // when the last read this wait asked for began
};

}  // namespace pw::scan
