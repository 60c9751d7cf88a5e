// The service thread's message loop.
#include "message_loop.h"

#include <algorithm>
#include <chrono>

#include "platform/win_error.h"

namespace pw::hal::service {

void RunMessageLoop(CKELHALServiceModuleT& module, const HalBusServer& server, const platform::sync::NamedEvent& stop,
                    bool local_server) {
  using Clock = std::chrono::steady_clock;
  const platform::sync::Waitable* const objects[] = {&stop};
  for (;;) {
    auto& configuration = module.Configuration();
    if (configuration.friendly_name.empty()) {
      ReadDeviceKeyString(configuration.copy, u"FriendlyName", configuration.friendly_name);
    }
    platform::sync::DispatchThreadMessages();
    std::uint32_t wait = kIdleTickMs;
    if (local_server && server.InstanceCount() == 0) {
      const auto idle = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - server.IdleSince()).count();
      if (idle >= kLocalServerLingerMs) return;
      wait = std::min<std::uint32_t>(wait, static_cast<std::uint32_t>(kLocalServerLingerMs - idle));
    }
    const auto result = platform::sync::MsgWaitForMultipleObjects(objects, false, wait);
    if (result == win::WAIT_OBJECT_0) return;
    if (result == win::WAIT_TIMEOUT && wait == kIdleTickMs) module.SweepDeadClients();
  }
}

}  // namespace pw::hal::service
