// Millisecond ticks, the performance counter and the wall-clock time as Windows gives them.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace pw::platform {

// Milliseconds of the steady clock; the 32-bit count wraps after about 49.7
// days as GetTickCount does, so callers compare with unsigned differences.
std::uint64_t GetTickCount64();
std::uint32_t GetTickCount();

// The steady clock in nanoseconds: a counter and its frequency (1e9 per second).
std::int64_t QueryPerformanceCounter();
std::int64_t QueryPerformanceFrequency();

// The SYSTEMTIME record, with the Windows field names; wDayOfWeek 0 is Sunday.
struct SystemTime {
  std::uint16_t wYear;
  std::uint16_t wMonth;  // 1..12
  std::uint16_t wDayOfWeek;
  std::uint16_t wDay;
  std::uint16_t wHour;
  std::uint16_t wMinute;
  std::uint16_t wSecond;
  std::uint16_t wMilliseconds;
};
static_assert(sizeof(SystemTime) == 16);
static_assert(offsetof(SystemTime, wMilliseconds) == 14);

// Now, as UTC and as local time (the TZ rules of the process).
SystemTime GetSystemTime();
SystemTime GetLocalTime();

// One moment as UTC or local time.
SystemTime ToSystemTime(std::chrono::system_clock::time_point moment);
SystemTime ToLocalTime(std::chrono::system_clock::time_point moment);

}  // namespace pw::platform
