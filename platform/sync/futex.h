// Sleeping on and waking a 32-bit word that may lie in memory shared between processes.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

namespace pw::platform::sync {

// Sleeps while *word == expected, at most `timeout` (none: no limit). Returns
// early on a wake, a change of the word or a signal; callers re-check.
// Never the process-private futex: waiters and wakers may be other processes.
void FutexWait(std::uint32_t* word, std::uint32_t expected,
               std::optional<std::chrono::milliseconds> timeout);

// Bumps the word and wakes everyone sleeping on it.
void FutexBumpAndWake(std::uint32_t* word);

}  // namespace pw::platform::sync
