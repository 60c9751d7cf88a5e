// The service's power, session and device controls turned into event codes for every scanner object.
#include "service_controls.h"

#include "device_notifications.h"

namespace pw::hal::service {

namespace {
constexpr std::uint32_t kPowerBase = 0x4000;
constexpr std::uint32_t kPowerSuspend = 4;
constexpr std::uint32_t kPowerResumeCritical = 6;
constexpr std::uint32_t kPowerResumeAutomatic = 18;
constexpr std::uint32_t kSessionRemoteConnect = 3;
constexpr std::uint32_t kSessionRemoteDisconnect = 4;
constexpr std::uint32_t kSessionUnlock = 8;
}  // namespace

std::uint32_t HandleServiceControl(CKELHALServiceModuleT& module, const platform::sync::NamedEvent& online,
                                   std::uint32_t control, std::uint32_t event_type,
                                   const std::u16string& device_name) {
  switch (control) {
    case kControlDeviceEvent:
      DeviceEvent(module, online, event_type, device_name);
      break;
    case kControlPowerEvent:
      if (event_type == kPowerSuspend || event_type == kPowerResumeCritical || event_type == kPowerResumeAutomatic) {
        module.NotifyAllLLDs(kPowerBase + event_type);
      }
      break;
    case kControlSessionChange:
      // Remote sessions are only logged; they do not reach the scanners.
      if (event_type >= 1 && event_type <= kSessionUnlock && event_type != kSessionRemoteConnect &&
          event_type != kSessionRemoteDisconnect) {
        module.NotifyAllLLDs(event_type);
      }
      break;
    default:
      break;
  }
  return 0;
}

}  // namespace pw::hal::service
