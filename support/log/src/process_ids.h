// Process and thread ids as the log entries carry them.
#pragma once

#include <cstdint>
#include <sys/types.h>
#include <unistd.h>

namespace pw::support::detail {

inline std::uint32_t CurrentProcessId() { return static_cast<std::uint32_t>(getpid()); }
inline std::uint32_t CurrentThreadId() { return static_cast<std::uint32_t>(gettid()); }

}  // namespace pw::support::detail
