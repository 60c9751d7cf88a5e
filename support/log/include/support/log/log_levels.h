// Level masks of the logging: which levels of a feature are written.
#pragma once

#include <atomic>
#include <cstdint>

namespace pw::support {

// A mask of levels; a line of level L is written only when its feature's mask has bit L.
using LogEntryClass = std::uint32_t;

inline constexpr LogEntryClass kLogError = 1;
inline constexpr LogEntryClass kLogWarning = 2;
// Also switches function tracing.
inline constexpr LogEntryClass kLogInfo = 4;

// One feature's mask in the level map. Logging threads read it without a lock
// while the diagnostic configuration changes it, hence atomic.
using LevelMask = std::atomic<std::uint32_t>;
static_assert(LevelMask::is_always_lock_free);

}  // namespace pw::support
