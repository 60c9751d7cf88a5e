// Creating the signalling objects and taking one press from them.
#include "buttonscanapp/button_signals.h"

#include <unistd.h>

#include "platform/sync/shared_namespace.h"
#include "platform/sync/wait.h"
#include "platform/win_error.h"

namespace pw::buttonscanapp {

namespace sync = platform::sync;

namespace {

constexpr const char* kModuleClassId = "EC335E72-56AF-41C6-A11B-047425325AF3";

sync::NamedEvent MakeEvent(const std::string& name) {
  return sync::NamedEvent::Create(name, sync::EventOptions{sync::ResetMode::Auto, false});
}

}  // namespace

std::string SignalName(const std::string& friendly_name, const std::string& suffix) {
  // An account that may not make shared objects (not root's, in root's
  // installed objects area) keeps them in its own namespace, where the
  // service looks for every account's but its own. Root's service looks for
  // root's in the shared namespace alone: root's application is refused there
  // rather than left waiting where nothing is signalled.
  const bool shared =
      ::geteuid() == 0 || sync::SharedNamespaceRoleOfThisProcess() == sync::SharedNamespaceRole::Maker;
  return std::string(shared ? "Global\\{" : "Local\\{") + kModuleClassId + "}!" + friendly_name + "!" + suffix;
}

ButtonSignals::ButtonSignals(const std::string& friendly_name)
    : configure_(MakeEvent(SignalName(friendly_name, "Configure"))),
      mux_(sync::NamedSemaphore::Create(SignalName(friendly_name, "CHANNELMUX"),
                                        sync::SemaphoreOptions{0, 0x7FFFFFFF})),
      simplex_(MakeEvent(SignalName(friendly_name, "SIMPLEX:CHANNELID!1"))),
      duplex_(MakeEvent(SignalName(friendly_name, "DUPLEX:CHANNELID!0"))) {}

bool ButtonSignals::ok() const { return configure_.IsValid() && mux_.IsValid() && simplex_.IsValid() && duplex_.IsValid(); }

std::optional<Press> ButtonSignals::Wait(std::uint32_t milliseconds) {
  const sync::Waitable* channels[] = {&simplex_, &duplex_};
  const std::uint32_t woke = sync::WaitForMultipleObjects(channels, false, milliseconds);
  if (woke != win::WAIT_OBJECT_0 && woke != win::WAIT_OBJECT_0 + 1) return std::nullopt;
  Press press;
  press.channel = woke == win::WAIT_OBJECT_0 ? "SIMPLEX" : "DUPLEX";
  // The semaphore was raised by the function number before the channel was set.
  while (sync::WaitForSingleObject(mux_, 0) == win::WAIT_OBJECT_0) ++press.function;
  press.configure = sync::WaitForSingleObject(configure_, 0) == win::WAIT_OBJECT_0;
  return press;
}

}  // namespace pw::buttonscanapp
