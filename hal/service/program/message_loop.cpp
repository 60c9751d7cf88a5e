// The service thread's message loop.
#include "message_loop.h"

#include <algorithm>
#include <chrono>

#include "platform/sync/thread_message.h"
#include "platform/win_error.h"
#include "support/log/func_trace_holder.h"

namespace pw::hal::service {

void RunMessageLoop(CKELHALServiceModuleT& module, const HalBusServer& server, const platform::sync::NamedEvent& stop,
                    bool local_server) {
  support::CFuncTraceHolder trace(module, "CKELHALServiceModuleT::RunMessageLoop");
  using Clock = std::chrono::steady_clock;
  const platform::sync::Waitable* const objects[] = {&stop};
  for (;;) {
    // On every pass the friendly name is read again while it is empty, so a name written to the
    // device key after the start is taken up within about one tick.
    auto& configuration = module.Configuration();
    if (std::u16string name; configuration.friendly_name.Empty() &&
                             ReadDeviceKeyString(configuration.copy, u"FriendlyName", name) == com::S_OK) {
      configuration.friendly_name = std::move(name);
    }
    platform::sync::DispatchThreadMessages();
    if (platform::sync::ThreadMessage message; platform::sync::PeekMessage(&message, platform::sync::kPmRemove) &&
                                               message.message == platform::sync::kWmQuit) {
      return;
    }
    std::uint32_t wait = kIdleTickMs;
    // For example, after 4000 ms idle the wait is min(2000, 1000) = 1000 ms; at 5000 ms or more
    // the loop returns.
    if (local_server && server.InstanceCount() == 0) {
      const auto idle = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - server.IdleSince()).count();
      if (idle >= kLocalServerLingerMs) return;
      wait = std::min<std::uint32_t>(wait, static_cast<std::uint32_t>(kLocalServerLingerMs - idle));
    }
    const auto result = platform::sync::MsgWaitForMultipleObjects(objects, false, wait);
    if (result == win::WAIT_OBJECT_0) return;
    // The sweep runs only after a full idle tick. A wait shortened by the linger countdown does
    // not sweep.
    if (result == win::WAIT_TIMEOUT && wait == kIdleTickMs) module.SweepDeadClients();
  }
}

}  // namespace pw::hal::service
