// The scan client's wait for a warming lamp: the first read again at once, then one every interval, up to a bound on the clock.
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "lamp_wait.h"

namespace pw::scan {
namespace {

using namespace std::chrono_literals;
using Clock = LampWait::Clock;

// A clock that moves only when the wait pauses or a read takes its time.
struct FakeTime {
  Clock::time_point now{};
  std::vector<Clock::duration> pauses;

  LampWait Wait() {
    return LampWait([this](Clock::duration due) { pauses.push_back(due), now += due; }, [this] { return now; });
  }
};

// A lamp that never warms, whatever a read costs: the client reads again at
// once, then one read every interval (a pause of what is left of the interval
// after the read), and never starts one past the bound of 60 seconds on the
// clock; the batch then fails naming the page, the bound and the driver's code.
TEST(LampWait, ReadsAgainAtOnceThenEveryIntervalUntilTheBoundOnTheClock) {
  struct Case {
    Clock::duration read;  // what each read takes
    int reads;             // reads the wait asks for, the first included
    std::size_t pauses;
  };
  const Case cases[] = {
      {0ms, 601, 600},   // reads at 0, 0.1 ... 60.0 s
      {30ms, 601, 600},  // a read shorter than the interval keeps the pace
      {100ms, 601, 0},   // a read of one interval is followed at once
      {250ms, 241, 0},   // slow reads: fewer of them, not a longer wait
      {59s, 2, 0},       // the second starts at 59 s; a third would start past the bound
      {61s, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::chrono::duration_cast<std::chrono::milliseconds>(c.read).count());
    FakeTime time;
    LampWait lamp = time.Wait();
    const Clock::time_point started = time.now;
    int reads = 0;
    while (lamp.ReadAgain()) {
      ++reads;
      EXPECT_LE(time.now - started, LampWait::kBound);
      time.now += c.read;
    }
    EXPECT_EQ(reads, c.reads);
    EXPECT_EQ(time.pauses.size(), c.pauses);
    for (const auto pause : time.pauses) EXPECT_LE(pause, LampWait::kInterval);
    EXPECT_FALSE(lamp.ReadAgain());
  }
  EXPECT_EQ(LampWait().Failure("sheet 1 (front)"),
            "sheet 1 (front): the lamp did not warm up within 60 seconds (driver code 32779)");
}

// A read with any other answer ends the wait: a later warm-up (the next job's)
// is read again at once and gets the whole bound.
TEST(LampWait, AnotherAnswerStartsTheNextWaitAfresh) {
  FakeTime time;
  LampWait lamp = time.Wait();
  for (int read = 0; read < 500; ++read) ASSERT_TRUE(lamp.ReadAgain());
  lamp.Reset();
  const std::size_t before = time.pauses.size();
  ASSERT_TRUE(lamp.ReadAgain());
  EXPECT_EQ(time.pauses.size(), before);
  int reads = 1;
  while (lamp.ReadAgain()) ++reads;
  EXPECT_EQ(reads, 601);
}

// The steady clock and a thread sleep serve when no test gives its own.
TEST(LampWait, WaitsOnTheSteadyClockByDefault) {
  LampWait lamp;
  ASSERT_TRUE(lamp.ReadAgain());
  const Clock::time_point first = Clock::now();
  ASSERT_TRUE(lamp.ReadAgain());
  EXPECT_GE(Clock::now() - first, LampWait::kInterval - 5ms);
}

}  // namespace
}  // namespace pw::scan
