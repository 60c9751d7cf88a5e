// The scan client's wait for a warming lamp: the first read again at once, then one every interval, up to the bound.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "lamp_wait.h"

namespace pw::scan {
namespace {

using namespace std::chrono_literals;

// A lamp that never warms: the client reads again at once, then one read
// every interval (a pause of at most one interval after each, less what the
// read took), until the intervals add up to the bound; the batch then fails
// naming the page, the bound and the driver's code.
TEST(LampWait, ReadsAgainAtOnceThenEveryIntervalUntilTheBound) {
  std::vector<LampWait::Clock::duration> pauses;
  LampWait lamp([&pauses](LampWait::Clock::duration due) { pauses.push_back(due); });
  ASSERT_TRUE(lamp.ReadAgain());
  EXPECT_TRUE(pauses.empty());
  int reads = 1;
  while (lamp.ReadAgain()) ++reads;
  EXPECT_EQ(reads, 601);
  // One pause before each read but the first, unless this thread was held
  // longer than an interval between two reads.
  EXPECT_GE(pauses.size(), 1u);
  EXPECT_LE(pauses.size(), 600u);
  for (const auto pause : pauses) EXPECT_LE(pause, 100ms);
  const std::size_t paused = pauses.size();
  EXPECT_FALSE(lamp.ReadAgain());
  EXPECT_EQ(pauses.size(), paused);
  EXPECT_EQ(lamp.Failure("sheet 1 (front)"),
            "sheet 1 (front): the lamp did not warm up within 60 seconds (driver code 32779)");
}

// The pace is one read per interval, not a full interval after each read: a
// read that took the whole interval is followed at once.
TEST(LampWait, AReadThatTookTheIntervalIsFollowedAtOnce) {
  int paused = 0;
  LampWait lamp([&paused](LampWait::Clock::duration) { ++paused; });
  ASSERT_TRUE(lamp.ReadAgain());
  std::this_thread::sleep_for(LampWait::kInterval);
  ASSERT_TRUE(lamp.ReadAgain());
  EXPECT_EQ(paused, 0);
}

// A read with any other answer ends the wait: a later warm-up (the next job's)
// is read again at once and gets the whole bound.
TEST(LampWait, AnotherAnswerStartsTheNextWaitAfresh) {
  int paused = 0;
  LampWait lamp([&paused](LampWait::Clock::duration) { ++paused; });
  for (int read = 0; read < 500; ++read) ASSERT_TRUE(lamp.ReadAgain());
  lamp.Reset();
  const int before = paused;
  ASSERT_TRUE(lamp.ReadAgain());
  EXPECT_EQ(paused, before);
  int reads = 1;
  while (lamp.ReadAgain()) ++reads;
  EXPECT_EQ(reads, 601);
}

}  // namespace
}  // namespace pw::scan
