// The background lock with its ready and waiter flags and the event that wakes GetBackgroundRaster.
#pragma once

#include <cstdint>

namespace pw::engine {

// How long GetBackgroundRaster waits for the I/O thread's background by default.
inline constexpr std::uint32_t kBackgroundWaitMs = 120000;

// A routine finished: set ready and, when a caller waits, wake it.
void MarkBackgroundReady();
// GetBackgroundRaster's wait: returns at once when ready is set, else waits up
// to `timeout_ms` for MarkBackgroundReady. False when the time passed.
bool WaitBackgroundReady(std::uint32_t timeout_ms);
bool BackgroundReady();

// The wait GetBackgroundRaster uses (tests shorten it).
std::uint32_t BackgroundWaitTimeout();
void SetBackgroundWaitTimeout(std::uint32_t ms);

}  // namespace pw::engine
