// Measures the time-stamp counter's rate, which turns counter readings into milliseconds.
#include "debug_log/cpu_clock.h"

#include "host/processor.h"

#include <chrono>
#include <sched.h>

namespace pw::engine {

namespace {

// Pins the calling thread to the first processor while it lives, so that every
// counter reading comes from one counter, then gives the old affinity back.
class FirstProcessorPin {
 public:
  FirstProcessorPin() {
    saved_ok_ = sched_getaffinity(0, sizeof(saved_), &saved_) == 0;
    cpu_set_t first;
    CPU_ZERO(&first);
    CPU_SET(0, &first);
    sched_setaffinity(0, sizeof(first), &first);
  }
  ~FirstProcessorPin() {
    if (saved_ok_) sched_setaffinity(0, sizeof(saved_), &saved_);
  }
  FirstProcessorPin(const FirstProcessorPin&) = delete;
  FirstProcessorPin& operator=(const FirstProcessorPin&) = delete;

 private:
  cpu_set_t saved_{};
  bool saved_ok_ = false;
};

}  // namespace

double MeasureCpuClockMhz() {
  using Clock = std::chrono::steady_clock;
  FirstProcessorPin pin;
  constexpr double kFrequency = 1e9;  // steady_clock counts nanoseconds
  constexpr auto kStep = std::chrono::milliseconds(50);

  double sum = 0;
  auto previous = Clock::now();
  std::uint64_t previous_tsc = ReadTimeStamp();
  for (int i = 0; i < 9; ++i) {
    Clock::time_point now;
    do {
      now = Clock::now();
    } while (now - previous < kStep);
    const std::uint64_t tsc = ReadTimeStamp();
    const double counter_diff = static_cast<double>((now - previous).count());
    const double mhz = static_cast<double>((tsc - previous_tsc) / 1000) / 1000.0 * (kFrequency / counter_diff);
    sum += mhz;
    previous = now;
    previous_tsc = tsc;
  }
  return sum / 9.0;
}

}  // namespace pw::engine
