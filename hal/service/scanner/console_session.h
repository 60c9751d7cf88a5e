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

// The id of the session logind shows as active on seat0, or kNoConsoleSession
// without one. A session named by its number (its audit session id) goes by
// that number; one of another name ("c1": no audit session, as a greeter's)
// by an id of its own from 0x80000000 up, the same each time in this process.
// So each session's id differs from every other's and from no session.
std::uint32_t ActiveConsoleSessionId();

// Tests decide the answer; std::nullopt gives logind's back.
void SetActiveConsoleSessionForTesting(std::optional<std::uint32_t> session);

}  // namespace pw::hal
