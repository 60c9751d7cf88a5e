// The active console session (WTSGetActiveConsoleSessionId's stand-in) and the account at the seat: logind's seat0.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <sys/types.h>

namespace pw::hal {

inline constexpr std::uint32_t kNoConsoleSession = 0xFFFFFFFF;

// What logind's file of seat0 says: the active session's name (ACTIVE) and
// the account logged in through it (ACTIVE_UID), each when present and well
// formed. Read from /run/systemd/seats/seat0, under $PW5150_ROOT when set.
struct ActiveSeat {
  std::optional<std::string> session;
  std::optional<uid_t> account;
};
ActiveSeat ReadActiveSeat();

// The number of the session logind shows as active on seat0, or
// kNoConsoleSession without one (or when its name is not a number).
std::uint32_t ActiveConsoleSessionId();

// Tests decide the answer; std::nullopt gives logind's back.
void SetActiveConsoleSessionForTesting(std::optional<std::uint32_t> session);

}  // namespace pw::hal
