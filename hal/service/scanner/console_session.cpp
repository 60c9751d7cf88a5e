// The active session and account of seat0 from logind's seat file, and the id each session of logind's goes by.
#include "console_session.h"

#include <atomic>
#include <charconv>
#include <fstream>
#include <map>
#include <mutex>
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

// Audit session ids count up from 1: their numbers stay below this one.
constexpr std::uint32_t kFirstNamedSessionId = 0x80000000;

// The ids of the names that are not numbers of their own range, given out in
// the order the names are first seen and never given to another name.
class NamedSessionIds {
 public:
  std::uint32_t IdOf(const std::string& name) {
    std::lock_guard lock(mutex_);
    const auto [entry, added] = ids_.try_emplace(name, next_);
    // Spending the range takes more names than a process can hold; its end
    // would be "no session".
    if (added && next_ != kNoConsoleSession) ++next_;
    return entry->second;
  }

 private:
  std::mutex mutex_;
  std::map<std::string, std::uint32_t> ids_;
  std::uint32_t next_ = kFirstNamedSessionId;
};

// The id of the session logind names `name`: its number, or an id of the
// names' own range.
std::uint32_t SessionId(const std::string& name) {
  // logind names a session by its audit session id where it has one.
  const std::optional<std::uint32_t> number = Number(name);
  if (number && *number < kFirstNamedSessionId) return *number;
  // Never destroyed: the control handler's thread may still ask while the
  // process exits.
  static union Holder {
    Holder() : ids() {}
    ~Holder() {}
    NamedSessionIds ids;
  } named;
  return named.ids.IdOf(name);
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
  return seat.session ? SessionId(*seat.session) : kNoConsoleSession;
}

void SetActiveConsoleSessionForTesting(std::optional<std::uint32_t> session) {
  g_hook.store(session.has_value() ? static_cast<std::int64_t>(*session) : kNoHook);
}

}  // namespace pw::hal
