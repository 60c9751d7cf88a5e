// The scan client's wait for a warming lamp: the first read again at once, then one every interval, up to the bound.
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "lamp_wait.h"

namespace pw::scan {
namespace {

using namespace std::chrono_literals;

// A lamp that never warms: the client reads again at once, then after every
// pause of one interval, until the pauses add up to the bound; the batch then
// fails naming the page, the bound and the driver's code.
TEST(LampWait, ReadsAgainAtOnceThenEveryIntervalUntilTheBound) {
  std::vector<std::chrono::milliseconds> pauses;
  LampWait lamp([&pauses](std::chrono::milliseconds interval) { pauses.push_back(interval); });
  ASSERT_TRUE(lamp.ReadAgain());
  EXPECT_TRUE(pauses.empty());
  int reads = 1;
  while (lamp.ReadAgain()) ++reads;
  EXPECT_EQ(reads, 601);
  ASSERT_EQ(pauses.size(), 600u);
  for (const auto pause : pauses) EXPECT_EQ(pause, 100ms);
  EXPECT_FALSE(lamp.ReadAgain());
  EXPECT_EQ(pauses.size(), 600u);
  EXPECT_EQ(lamp.Failure("sheet 1 (front)"), "sheet 1 (front): the lamp did not warm up within 60 seconds (driver code 32779)");
}

// A read with any other answer ends the wait: a later warm-up (the next job's)
// is read again at once and gets the whole bound.
TEST(LampWait, AnotherAnswerStartsTheNextWaitAfresh) {
  int paused = 0;
  LampWait lamp([&paused](std::chrono::milliseconds) { ++paused; });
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
