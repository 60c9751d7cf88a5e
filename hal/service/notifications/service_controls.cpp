// The service's control handler.
#include "service_controls.h"

#include <cstdint>

#include "device_notifications.h"
#include "platform/sync/thread_message.h"
#include "support/log/func_trace_holder.h"

namespace pw::hal::service {

namespace {

constexpr std::uint32_t kPowerBase = 0x4000;

}  // namespace

ServiceControls::ServiceControls(CKELHALServiceModuleT& module, const platform::sync::NamedEvent& stop,
                                 EventLogText log)
    : module_(module), stop_(stop), log_(std::move(log)) {}

platform::service::ControlHandler ServiceControls::Handler() {
  return [this](std::uint32_t control, std::uint32_t event_type, const std::u16string& device_name) {
    return HandlerEx(control, event_type, device_name);
  };
}

void ServiceControls::SetDeviceOnlineEvent(platform::sync::NamedEvent online) {
  std::lock_guard lock(handler_lock_);
  online_ = std::move(online);
}

void ServiceControls::SetMainThread(platform::sync::ThreadMessageQueue queue) {
  std::lock_guard lock(handler_lock_);
  main_ = std::move(queue);
}

std::uint32_t ServiceControls::HandlerEx(std::uint32_t control, std::uint32_t event_type,
                                         const std::u16string& device_name) {
  std::lock_guard lock(handler_lock_);
  std::uint32_t rc = 0;  // read by the trace's exit line, so it outlives the trace
  support::CFuncTraceHolder trace(*this, "CKELHALServiceModuleT::HandlerEx");
  if (trace) {
    const auto data = static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(device_name.data()));
    trace->TraceMsg("DWORD dwOpcode = 0x%08X,  DWORD dwEventType = 0x%08X, LPVOID lpEventData = 0x%08X, "
                    "LPVOID lpContext = 0x%08X",
                    static_cast<unsigned>(control), static_cast<unsigned>(event_type),
                    device_name.empty() ? 0u : data, 0u);
    trace->SetReturnDword(&rc);
  }
  switch (control) {
    case kControlStop:
      Stop();
      break;
    case kControlPause:
    case kControlContinue:
    case kControlInterrogate:
      // Nothing reads the status from outside: interrogating it changes nothing.
      break;
    case kControlShutdown:
      // The clients' scanners are not told: the system goes down with them.
      // The own scanner hears code 0 in the clean-up after the loop.
      stop_.Set();
      break;
    // Parameter change and the four network-binding controls.
    case 6:
    case 7:
    case 8:
    case 9:
    case 10:
      rc = kControlNotImplemented;
      break;
    case kControlDeviceEvent:
      DeviceEvent(module_, online_, event_type, device_name);
      break;
    case kControlPowerEvent:
      if (event_type == platform::service::kPowerSuspend || event_type == platform::service::kPowerResumeCritical ||
          event_type == platform::service::kPowerResumeAutomatic) {
        module_.NotifyAllLLDs(kPowerBase + event_type);
      }
      break;
    case kControlSessionChange:
      SessionChange(event_type);
      break;
    default:
      log_("Bad service request");
      rc = kControlNotImplemented;
      break;
  }
  return rc;
}

void ServiceControls::Stop() {
  module_.NotifyAllLLDs(0);
  status_.Report(ServiceState::StopPending);
  if (main_) platform::sync::PostThreadMessage(*main_, platform::sync::ThreadMessage{platform::sync::kWmQuit});
  stop_.Set();
}

void ServiceControls::SessionChange(std::uint32_t event_type) {
  const char* text = platform::service::SessionChangeText(event_type);
  if (text == nullptr) return;
  // Remote sessions are only logged; they do not reach the scanners.
  if (event_type != platform::service::kSessionRemoteConnect &&
      event_type != platform::service::kSessionRemoteDisconnect) {
    module_.NotifyAllLLDs(event_type);
  }
  log_(text);
}

}  // namespace pw::hal::service
