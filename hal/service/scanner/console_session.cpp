// The active console session from logind's seat file.
#include "console_session.h"

#include <atomic>
#include <charconv>
#include <fstream>
#include <string>

namespace pw::hal {

namespace {
constexpr std::int64_t kNoHook = -1;
std::atomic<std::int64_t> g_hook{kNoHook};
constexpr const char* kSeatFile = "/run/systemd/seats/seat0";
}  // namespace

std::uint32_t ActiveConsoleSessionId() {
  const std::int64_t hook = g_hook.load();
  if (hook != kNoHook) return static_cast<std::uint32_t>(hook);
  std::ifstream seat(kSeatFile);
  std::string line;
  while (std::getline(seat, line)) {
    if (line.rfind("ACTIVE=", 0) != 0) continue;
    const std::string id = line.substr(7);
    std::uint32_t number = 0;
    const auto [end, error] = std::from_chars(id.data(), id.data() + id.size(), number);
    if (error != std::errc() || end != id.data() + id.size() || id.empty()) return kNoConsoleSession;
    return number;
  }
  return kNoConsoleSession;
}

void SetActiveConsoleSessionForTesting(std::optional<std::uint32_t> session) {
  g_hook.store(session.has_value() ? static_cast<std::int64_t>(*session) : kNoHook);
}

}  // namespace pw::hal
