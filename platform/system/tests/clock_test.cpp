// Ticks, the performance counter and SYSTEMTIME records.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <thread>

#include "platform/system/clock.h"
#include "testing/child_process.h"

namespace pw::platform {
namespace {

using namespace std::chrono;

TEST(ClockTest, TicksNeverGoBackAndTheShortCountIsTheLongOnesLowBits) {
  std::uint64_t last = GetTickCount64();
  for (int i = 0; i < 100000; ++i) {
    const std::uint64_t now = GetTickCount64();
    // The 64-bit count must never decrease over 100000 consecutive reads.
    ASSERT_GE(now, last);
    last = now;
  }
  const std::uint64_t before = GetTickCount64();
  const std::uint32_t short_count = GetTickCount();
  const std::uint64_t after = GetTickCount64();
  // Unsigned differences, as callers compare 32-bit ticks across the wrap.
  EXPECT_LE(static_cast<std::uint32_t>(short_count - static_cast<std::uint32_t>(before)),
            static_cast<std::uint32_t>(after - before));

  const std::int64_t counter = QueryPerformanceCounter();
  std::this_thread::sleep_for(milliseconds(20));
  // A 20 ms sleep must advance the tick count by at least 20, which takes ticks to be
  // milliseconds.
  EXPECT_GE(GetTickCount64() - after, 20u);
  // Frequency / 50 is the number of counts in 1/50 s, that is, in 20 ms.
  EXPECT_GE(QueryPerformanceCounter() - counter, QueryPerformanceFrequency() / 50);
}

TEST(ClockTest, KnownMomentAsUtcRecord) {
  // 2016-01-05 13:03:07.045 UTC, a Tuesday; and a leap day.
  const auto moment = sys_days{year{2016} / 1 / 5} + hours{13} + minutes{3} + seconds{7} + milliseconds{45};
  const SystemTime t = ToSystemTime(moment);
  EXPECT_EQ(t.wYear, 2016);
  EXPECT_EQ(t.wMonth, 1);
  EXPECT_EQ(t.wDay, 5);
  // Days of the week count from Sunday = 0, so Tuesday is 2.
  EXPECT_EQ(t.wDayOfWeek, 2);
  EXPECT_EQ(t.wHour, 13);
  EXPECT_EQ(t.wMinute, 3);
  EXPECT_EQ(t.wSecond, 7);
  EXPECT_EQ(t.wMilliseconds, 45);

  const SystemTime leap = ToSystemTime(sys_days{year{2024} / 2 / 29} + milliseconds{999});
  EXPECT_EQ(leap.wMonth, 2);
  EXPECT_EQ(leap.wDay, 29);
  // 29 February 2024 is a Thursday, so the day of the week is 4.
  EXPECT_EQ(leap.wDayOfWeek, 4);
  // The 999 ms stay in wMilliseconds and are not rounded up into a second.
  EXPECT_EQ(leap.wSecond, 0);
  EXPECT_EQ(leap.wMilliseconds, 999);
}

TEST(ClockTest, LocalTimeFollowsTheTimeZone) {
  // The test runs in a forked child, so changing TZ cannot affect the other tests in this process.
  auto child = pw::testing::ChildProcess::Fork([] {
    // In a POSIX TZ string, a negative offset means the zone lies east of UTC.
    setenv("TZ", "XYZ-3", 1);  // three hours east of UTC, no daylight saving
    tzset();
    // 22:00:00.500 UTC plus 3 hours is 01:00:00.500 on Sunday, 1 January 2017, which crosses the
    // day, the month and the year.
    const auto moment = sys_days{year{2016} / 12 / 31} + hours{22} + milliseconds{500};
    const SystemTime local = ToLocalTime(moment);
    const bool ok = local.wYear == 2017 && local.wMonth == 1 && local.wDay == 1 && local.wHour == 1 &&
                    local.wDayOfWeek == 0 && local.wMilliseconds == 500;
    return ok ? 0 : 1;
  });
  // The child exits with 0 only when every field matched.
  EXPECT_EQ(child.Wait(seconds(60)), 0);
}

TEST(ClockTest, NowRecordsAreInRange) {
  for (const SystemTime& t : {GetSystemTime(), GetLocalTime()}) {
    // The lower bound on the year assumes the machine's clock is set to a real date.
    EXPECT_GE(t.wYear, 2024);
    EXPECT_TRUE(t.wMonth >= 1 && t.wMonth <= 12);
    EXPECT_TRUE(t.wDay >= 1 && t.wDay <= 31);
    EXPECT_LE(t.wDayOfWeek, 6);
    EXPECT_LE(t.wHour, 23);
    EXPECT_LE(t.wMinute, 59);
    EXPECT_LE(t.wSecond, 59);
    EXPECT_LE(t.wMilliseconds, 999);
  }
}

}  // namespace
}  // namespace pw::platform
