// Setting the application's objects of one press: the set of the account at the scanner's seat, or the shared set.
#include "button_signals.h"

#include <optional>
#include <string>
#include <unistd.h>

#include "console_session.h"
#include "platform/log/event_log.h"
#include "platform/own_folder.h"
#include "platform/sync/account_objects.h"
#include "platform/sync/named_event.h"
#include "platform/sync/named_semaphore.h"
#include "platform/text.h"

namespace pw::hal {

namespace {

namespace sync = platform::sync;

constexpr const char16_t* kButtonModuleClassId = u"EC335E72-56AF-41C6-A11B-047425325AF3";

// The object's name within its namespace: "{G}!F!suffix".
std::u16string ObjectName(const std::u16string& friendly_name, const char16_t* suffix) {
  return u"{" + std::u16string(kButtonModuleClassId) + u"}!" + friendly_name + u"!" + suffix;
}

// The application's three steps on one set of objects; `Set` opens an event
// and sets it (true when it opened), `Release` opens the semaphore and raises it
// (true when it opened).
template <typename SetEvent, typename Release>
bool SignalOneSet(const std::u16string& friendly_name, PressedChannel channel, bool long_press,
                  std::int32_t function, const SetEvent& set, const Release& release) {
  if (long_press) set(ObjectName(friendly_name, u"Configure"));
  if (!release(ObjectName(friendly_name, u"CHANNELMUX"), function)) return false;
  return set(ObjectName(friendly_name,
                        channel == PressedChannel::Simplex ? u"SIMPLEX:CHANNELID!1" : u"DUPLEX:CHANNELID!0"));
}

bool SignalSharedSet(const std::u16string& friendly_name, PressedChannel channel, bool long_press,
                     std::int32_t function) {
  const auto set = [](const std::u16string& name) {
    sync::NamedEvent event = sync::NamedEvent::Open(u"Global\\" + name, sync::Access::ModifyState);
    if (event) event.Set();
    return event.IsValid();
  };
  const auto release = [](const std::u16string& name, std::int32_t count) {
    sync::NamedSemaphore mux = sync::NamedSemaphore::Open(u"Global\\" + name, sync::Access::ModifyState);
    if (mux && count >= 1) mux.Release(count);
    return mux.IsValid();
  };
  return SignalOneSet(friendly_name, channel, long_press, function, set, release);
}

// An account's own set, as it made it: plain auto-reset events and a counting
// semaphore; anything else under those names is not the application's.
bool SignalAccountSet(uid_t account, const std::u16string& friendly_name, PressedChannel channel, bool long_press,
                      std::int32_t function) {
  const auto open = [account](const std::u16string& name, bool semaphore) {
    const std::optional<std::string> utf8 = platform::Utf16ToUtf8(name);
    return utf8 ? sync::AccountObject::Open(account, *utf8, sync::AccountObjectKind{semaphore, 0})
                : sync::AccountObject();
  };
  const auto set = [&](const std::u16string& name) {
    const sync::AccountObject event = open(name, false);
    if (event) event.Set();
    return event.IsValid();
  };
  const auto release = [&](const std::u16string& name, std::int32_t count) {
    const sync::AccountObject mux = open(name, true);
    if (mux && count >= 1) mux.Release(count);
    return mux.IsValid();
  };
  return SignalOneSet(friendly_name, channel, long_press, function, set, release);
}

}  // namespace

bool SignalButtonPress(const std::u16string& friendly_name, PressedChannel channel, bool long_press,
                       std::int32_t function, std::string* report) {
  // Linux gives a seat's devices to the account of its active session: that
  // account stands at the scanner. Nobody else's objects are looked at, so no
  // other account can take, fake or silence the press, and what other
  // accounts keep costs the press nothing.
  const std::optional<uid_t> active = ReadActiveSeat().account;
  const uid_t self = ::geteuid();
  if (!active || *active == self) return SignalSharedSet(friendly_name, channel, long_press, function);
  if (SignalAccountSet(*active, friendly_name, channel, long_press, function)) return true;
  // Not the shared set instead: that would scan the active account's sheets
  // into the service account's folder.
  platform::OwnFolderProblem problem;
  const std::string why = platform::OpenAccountsOwnFolder(*active, problem) ? std::string() : "; " + problem.text;
  const std::string text = "button press on \"" + platform::Utf16ToUtf8(friendly_name).value_or("?") +
                           "\" not signalled: the button-scan application of the account at the scanner's seat (uid " +
                           std::to_string(*active) + ") does not wait for it" + why;
  platform::EventSource("PW5150HS").Report(platform::EventType::Warning, text);
  if (report != nullptr) *report = text;
  return false;
}

}  // namespace pw::hal
