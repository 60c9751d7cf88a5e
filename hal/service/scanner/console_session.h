// The active console session (WTSGetActiveConsoleSessionId's stand-in): logind's active session on seat0.
#pragma once

#include <cstdint>
#include <optional>

namespace pw::hal {

inline constexpr std::uint32_t kNoConsoleSession = 0xFFFFFFFF;

// The number of the session logind shows as active on seat0, or
// kNoConsoleSession without one (or when its name is not a number).
std::uint32_t ActiveConsoleSessionId();

// Tests decide the answer; std::nullopt gives logind's back.
void SetActiveConsoleSessionForTesting(std::optional<std::uint32_t> session);

}  // namespace pw::hal
