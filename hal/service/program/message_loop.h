// RunMessageLoop: the service thread's loop that runs the clients' calls, the idle sweep, and the end of local-server mode.
#pragma once

#include "hal_bus_server.h"
#include "platform/sync/named_event.h"
#include "service_module.h"

namespace pw::hal::service {

// Idle tick of the sweep, and how long a local server stays after its last instance went.
inline constexpr std::uint32_t kIdleTickMs = 2000;
inline constexpr std::uint32_t kLocalServerLingerMs = 5000;

// Runs posted calls until `stop` is set, a quit message comes or, as a local
// server, no instance has lived for kLocalServerLingerMs.
void RunMessageLoop(CKELHALServiceModuleT& module, const HalBusServer& server, const platform::sync::NamedEvent& stop,
                    bool local_server);

}  // namespace pw::hal::service
