// Setting the application's objects of one press: the shared set, then every other account's own.
#include "button_signals.h"

#include <optional>
#include <string>
#include <vector>
#include <unistd.h>

#include "platform/log/event_log.h"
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

// Whether the application of one set waits: its semaphore opens.
bool SharedSetWaits(const std::u16string& friendly_name) {
  return sync::NamedSemaphore::Open(u"Global\\" + ObjectName(friendly_name, u"CHANNELMUX"), sync::Access::ModifyState)
      .IsValid();
}

bool AccountSetWaits(uid_t account, const std::u16string& friendly_name) {
  const std::optional<std::string> utf8 = platform::Utf16ToUtf8(ObjectName(friendly_name, u"CHANNELMUX"));
  return utf8 && sync::AccountObject::Open(account, *utf8, sync::AccountObjectKind{true, 0}).IsValid();
}

}  // namespace

bool SignalButtonPress(const std::u16string& friendly_name, PressedChannel channel, bool long_press,
                       std::int32_t function) {
  // The service's own account waits in the shared namespace, never in its own.
  const uid_t self = ::geteuid();
  std::vector<uid_t> accounts;
  for (const uid_t account : sync::AccountsWithOwnNamespace()) {
    if (account != self && AccountSetWaits(account, friendly_name)) accounts.push_back(account);
  }
  if (accounts.empty()) return SignalSharedSet(friendly_name, channel, long_press, function);
  if (accounts.size() == 1 && !SharedSetWaits(friendly_name)) {
    return SignalAccountSet(accounts.front(), friendly_name, channel, long_press, function);
  }
  // A press says nothing of who pressed: telling every account would hand one
  // account's sheets to another's scan, so an unclear press goes to nobody.
  std::string waiting = SharedSetWaits(friendly_name) ? std::to_string(self) : std::string();
  for (const uid_t account : accounts) waiting += (waiting.empty() ? "" : ", ") + std::to_string(account);
  platform::EventSource("PW5150HS").Report(
      platform::EventType::Warning,
      "button press on \"" + platform::Utf16ToUtf8(friendly_name).value_or("?") +
          "\" not signalled: the button-scan applications of several accounts wait for it (uids " + waiting +
          "); let one account at a time run the application");
  return false;
}

}  // namespace pw::hal
