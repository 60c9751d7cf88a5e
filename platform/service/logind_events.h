// What logind's news means as service controls: the power and session state the relay keeps between signals.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace pw::platform::service {

// One control for the service's control handler.
struct Control {
  std::uint32_t control;
  std::uint32_t event_type;
  bool operator==(const Control&) const = default;
};

// Turns logind's signals into controls. It remembers whether the system is
// going to sleep, which session holds seat0's console and which sessions are
// remote, so that each change is told once and in the order a Windows service
// would see it.
class LogindEvents {
 public:
  // A fresh picture from logind (at start, or when logind comes back):
  // replaces what was known, tells nothing.
  void Reset(std::map<std::string, bool> remote_by_session, std::string active_session);

  std::vector<Control> PrepareForSleep(bool going_to_sleep);
  // `remote` is the session's own Remote property.
  std::vector<Control> SessionNew(const std::string& id, bool remote);
  // `remote_if_unknown` answers for a session that was never seen.
  std::vector<Control> SessionRemoved(const std::string& id, bool remote_if_unknown);
  // seat0's ActiveSession; empty when no session holds the console.
  std::vector<Control> ActiveSession(const std::string& id);
  std::vector<Control> Lock() const;
  std::vector<Control> Unlock() const;

  bool Knows(const std::string& id) const { return remote_by_session_.count(id) != 0; }

 private:
  bool asleep_ = false;
  std::string active_session_;
  std::map<std::string, bool> remote_by_session_;
};

}  // namespace pw::platform::service
