// The active session and account of seat0 from logind's seat file.
#include "console_session.h"

#include <atomic>
#include <charconv>
#include <fstream>
#include <string_view>

#include "platform/root.h"

namespace pw::hal {

namespace {

constexpr std::int64_t kNoHook = -1;
std::atomic<std::int64_t> g_hook{kNoHook};

// A plain decimal number of 32 bits, nothing before or after it.
std::optional<std::uint32_t> Number(std::string_view text) {
  std::uint32_t number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return number;
}

}  // namespace

ActiveSeat ReadActiveSeat() {
  ActiveSeat seat;
  std::ifstream file(platform::RootedSystemPath("/run/systemd/seats/seat0"));
  std::string line;
  while (std::getline(file, line)) {
    const std::string_view text(line);
    if (text.starts_with("ACTIVE=")) {
      if (text.size() > 7) seat.session = line.substr(7);
    } else if (text.starts_with("ACTIVE_UID=")) {
      if (const auto uid = Number(text.substr(11))) seat.account = static_cast<uid_t>(*uid);
    }
  }
  // An account without a session is no one at the seat.
  if (!seat.session) seat.account.reset();
  return seat;
}

std::uint32_t ActiveConsoleSessionId() {
  const std::int64_t hook = g_hook.load();
  if (hook != kNoHook) return static_cast<std::uint32_t>(hook);
  const ActiveSeat seat = ReadActiveSeat();
  const std::optional<std::uint32_t> number = seat.session ? Number(*seat.session) : std::nullopt;
  return number.value_or(kNoConsoleSession);
}

void SetActiveConsoleSessionForTesting(std::optional<std::uint32_t> session) {
  g_hook.store(session.has_value() ? static_cast<std::int64_t>(*session) : kNoHook);
}

}  // namespace pw::hal
