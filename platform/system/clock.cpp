// Millisecond ticks, the performance counter and SYSTEMTIME records.
#include "platform/system/clock.h"

#include <ctime>

namespace pw::platform {

namespace {

// The calendar fields come from tm: the year since 1900 becomes the full year and months 0–11
// become 1–12, while the weekday is passed as given (0 is Sunday).
SystemTime FromTm(const std::tm& tm, std::chrono::system_clock::time_point moment) {
  using namespace std::chrono;
  // Milliseconds of the second, also for moments before 1970.
  const auto since_epoch = duration_cast<milliseconds>(moment.time_since_epoch()).count();
  // Truncating division gives negative remainders before the epoch: at -1500 ms, -1500 % 1000 =
  // -500, and adding 1000 gives 500, which matches the second floored to -2 s below.
  const auto millis = ((since_epoch % 1000) + 1000) % 1000;
  return SystemTime{
      static_cast<std::uint16_t>(tm.tm_year + 1900), static_cast<std::uint16_t>(tm.tm_mon + 1),
      static_cast<std::uint16_t>(tm.tm_wday),        static_cast<std::uint16_t>(tm.tm_mday),
      static_cast<std::uint16_t>(tm.tm_hour),        static_cast<std::uint16_t>(tm.tm_min),
      // A leap second (tm_sec 60) shows as the record's last second.
      static_cast<std::uint16_t>(tm.tm_sec > 59 ? 59 : tm.tm_sec), static_cast<std::uint16_t>(millis)};
}

// Flooring to whole seconds keeps moments before the epoch in the right second: -1.5 s becomes -2
// s, not -1 s.
std::time_t Seconds(std::chrono::system_clock::time_point moment) {
  return std::chrono::system_clock::to_time_t(std::chrono::floor<std::chrono::seconds>(moment));
}

}  // namespace

// Milliseconds since the steady clock's epoch, so the value never goes backwards when the wall
// clock is changed.
std::uint64_t GetTickCount64() {
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

// The 32-bit form keeps only the low bits of the 64-bit count, so it wraps around.
std::uint32_t GetTickCount() { return static_cast<std::uint32_t>(GetTickCount64()); }

// The counter is steady-clock nanoseconds, which is why the frequency below is 10^9 ticks per
// second.
std::int64_t QueryPerformanceCounter() {
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  return std::chrono::duration_cast<std::chrono::nanoseconds>(now).count();
}

std::int64_t QueryPerformanceFrequency() { return 1'000'000'000; }

SystemTime ToSystemTime(std::chrono::system_clock::time_point moment) {
  const std::time_t seconds = Seconds(moment);
  std::tm tm{};
  // Breaks the seconds down in UTC; ToLocalTime below does the same in the process's local time
  // zone.
  gmtime_r(&seconds, &tm);
  return FromTm(tm, moment);
}

SystemTime ToLocalTime(std::chrono::system_clock::time_point moment) {
  const std::time_t seconds = Seconds(moment);
  std::tm tm{};
  localtime_r(&seconds, &tm);
  return FromTm(tm, moment);
}

SystemTime GetSystemTime() { return ToSystemTime(std::chrono::system_clock::now()); }

SystemTime GetLocalTime() { return ToLocalTime(std::chrono::system_clock::now()); }

}  // namespace pw::platform
