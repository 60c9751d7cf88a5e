// ServiceControls: the service's control handler, which turns stop, shutdown, device, power and session controls into event codes for every scanner object.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/service/service_control.h"
#include "platform/sync/message_queue.h"
#include "platform/sync/named_event.h"
#include "service_module.h"
#include "service_status.h"
#include "support/log/log_block.h"

namespace pw::hal::service {

using platform::service::kControlContinue;
using platform::service::kControlDeviceEvent;
using platform::service::kControlHardwareProfileChange;
using platform::service::kControlInterrogate;
using platform::service::kControlPause;
using platform::service::kControlPowerEvent;
using platform::service::kControlSessionChange;
using platform::service::kControlShutdown;
using platform::service::kControlStop;

// The answer to a control the service does not implement (ERROR_CALL_NOT_IMPLEMENTED).
inline constexpr std::uint32_t kControlNotImplemented = 120;

// The watchers of the platform (stop signals, devices, logind) each call
// Handler() on a thread of their own; calls are taken one at a time. Steps of
// the service main that must not meet a control (the device's presence at
// start and the own scanner's first event) run through Exclusive().
class ServiceControls : public support::LogBlock {
 public:
  // Writes one information text to the service's event log.
  using EventLogText = std::function<void(std::string_view text)>;

  ServiceControls(CKELHALServiceModuleT& module, const platform::sync::NamedEvent& stop, EventLogText log);

  std::uint32_t HandlerEx(std::uint32_t control, std::uint32_t event_type, const std::u16string& device_name = {});
  // HandlerEx as the watchers take it; valid as long as this object.
  platform::service::ControlHandler Handler();

  // Runs `step` while no control is handled; the step may call this object.
  template <typename Step>
  void Exclusive(Step&& step) {
    std::lock_guard lock(handler_lock_);
    std::forward<Step>(step)();
  }

  // The device-online event that device events set and reset; an invalid one
  // closes it.
  void SetDeviceOnlineEvent(platform::sync::NamedEvent online);
  // The thread whose message loop the stop control ends with a quit message.
  void SetMainThread(platform::sync::ThreadMessageQueue queue);

  ServiceStatus& Status() { return status_; }

 protected:
  const char* FeatureLiteral() const override { return "CKELHALServiceModuleT"; }

 private:
  void Stop();
  void SessionChange(std::uint32_t event_type);

  CKELHALServiceModuleT& module_;
  const platform::sync::NamedEvent& stop_;
  EventLogText log_;
  ServiceStatus status_;
  std::recursive_mutex handler_lock_;
  platform::sync::NamedEvent online_;                         // guarded by handler_lock_
  std::optional<platform::sync::ThreadMessageQueue> main_;  // guarded by handler_lock_
};

}  // namespace pw::hal::service
