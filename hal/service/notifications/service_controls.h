// The service's power, session and device controls turned into event codes for every scanner object.
#pragma once

#include <cstdint>
#include <string>

#include "platform/sync/named_event.h"
#include "service_module.h"

namespace pw::hal::service {

inline constexpr std::uint32_t kControlDeviceEvent = 11;
inline constexpr std::uint32_t kControlPowerEvent = 13;
inline constexpr std::uint32_t kControlSessionChange = 14;

// What the control handler does with a device, power or session control; the
// watchers of the platform call it, and tests inject their events through it
// (0x8002 among them, which no source of this platform sends). Answers 0.
std::uint32_t HandleServiceControl(CKELHALServiceModuleT& module, const platform::sync::NamedEvent& online,
                                   std::uint32_t control, std::uint32_t event_type,
                                   const std::u16string& device_name = {});

}  // namespace pw::hal::service
