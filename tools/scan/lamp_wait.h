// How the scan client waits for a warming lamp: the driver answers "warming up" at once, and the client reads again.
#pragma once

#include <chrono>
#include <functional>
#include <string>

namespace pw::scan {

// The driver ends a job whose lamp is not ready with "warming up" and leaves
// the wait to its client, which reads again: the first time at once, so a
// lamp that is ready as soon as it is switched on costs the batch nothing,
// then once every interval, so no batch loses more than one interval past the
// moment the lamp is ready. A lamp still cold when the bound is spent is a
// failure of the batch, never a wait without end.
class LampWait {
 public:
  static constexpr std::chrono::milliseconds kInterval{100};
  // A lamp warms up within seconds; the bound only ends a wait on one that never does.
  static constexpr std::chrono::seconds kBound{60};
  using Pause = std::function<void(std::chrono::milliseconds)>;

  // `pause` waits one interval; a thread sleep unless a test gives its own.
  explicit LampWait(Pause pause = {});

  // After a read that answered "warming up": true when the client is to read
  // again (this call has paused whatever was due), false when the bound is spent.
  bool ReadAgain();
  // After a read with any other answer: a later warm-up gets the whole bound.
  void Reset();
  // What the user reads when ReadAgain said no, for the page `where`.
  std::string Failure(const std::string& where) const;

 private:
  Pause pause_;
  bool waiting_ = false;
  long long pauses_ = 0;
};

}  // namespace pw::scan
