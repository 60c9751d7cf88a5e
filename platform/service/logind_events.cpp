// Turning logind's news into service controls.
#include "logind_events.h"

#include <utility>

#include "platform/service/service_control.h"

namespace pw::platform::service {

// Reset leaves asleep_ as it was and emits no control.
void LogindEvents::Reset(std::map<std::string, bool> remote_by_session, std::string active_session) {
  remote_by_session_ = std::move(remote_by_session);
  active_session_ = std::move(active_session);
}

std::vector<Control> LogindEvents::PrepareForSleep(bool going_to_sleep) {
  // logind repeats neither edge on its own; a repeat from a restarted logind
  // must not make the scanners stop or restart twice.
  if (going_to_sleep == asleep_) return {};
  // Because asleep_ starts false, a first PrepareForSleep(false) emits nothing.
  asleep_ = going_to_sleep;
  return {{kControlPowerEvent, going_to_sleep ? kPowerSuspend : kPowerResumeAutomatic}};
}

std::vector<Control> LogindEvents::SessionNew(const std::string& id, bool remote) {
  // A repeated id overwrites its entry and still emits a logon or remote connect again.
  remote_by_session_[id] = remote;
  return {{kControlSessionChange, remote ? kSessionRemoteConnect : kSessionLogon}};
}

std::vector<Control> LogindEvents::SessionRemoved(const std::string& id, bool remote_if_unknown) {
  // A known session answers from its stored entry, which is then erased, so a second removal of
  // the same id falls back on `remote_if_unknown`.
  bool remote = remote_if_unknown;
  if (const auto known = remote_by_session_.find(id); known != remote_by_session_.end()) {
    remote = known->second;
    remote_by_session_.erase(known);
  }
  return {{kControlSessionChange, remote ? kSessionRemoteDisconnect : kSessionLogoff}};
}

std::vector<Control> LogindEvents::ActiveSession(const std::string& id) {
  // Moving from "2" to "3" emits a disconnect and then a connect, "" to "3" emits only a connect,
  // and "3" to "" emits only a disconnect.
  if (id == active_session_) return {};
  std::vector<Control> controls;
  if (!active_session_.empty()) controls.push_back({kControlSessionChange, kSessionConsoleDisconnect});
  if (!id.empty()) controls.push_back({kControlSessionChange, kSessionConsoleConnect});
  active_session_ = id;
  return controls;
}

// Lock and Unlock keep no state, so each repeat emits its control again.
std::vector<Control> LogindEvents::Lock() const { return {{kControlSessionChange, kSessionLock}}; }

std::vector<Control> LogindEvents::Unlock() const { return {{kControlSessionChange, kSessionUnlock}}; }

}  // namespace pw::platform::service
