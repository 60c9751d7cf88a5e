// Watches the installed still-image devices come and go, for the service's control handler.
#pragma once

#include <memory>

#include "platform/service/service_control.h"

namespace pw::platform::service {

// Follows every device installed under the still-image class key on a thread of
// its own and hands the control handler (kControlDeviceEvent, kDeviceArrival,
// path) when one becomes attached and (kControlDeviceEvent,
// kDeviceRemoveComplete, path) when an attached one goes away; `path` is the
// device's `SymbolicName` as stored, so the handler matches it by its own rule.
//
// Devices attached when the watcher is made raise nothing: the constructor takes
// its first look before it returns, so a service that asks whether its device
// is present after making the watcher misses no change in between.
//
// Real scanners are looked at again when libusb reports a hot-plug event (and
// every few seconds, which picks up devices installed or removed meanwhile);
// simulated scanners, and real ones where libusb has no hot-plug support, every
// few hundred milliseconds. Looking never claims a device, resets it or waits on
// its data pipes, so a scan in progress is not disturbed.
//
// The handler runs on the watcher's thread, one change at a time; an exception
// it throws is logged and the next change goes on. It must not destroy the
// watcher that calls it.
class DeviceWatcher {
 public:
  explicit DeviceWatcher(ControlHandler handler);
  // Stops looking and joins the thread; the handler is not called afterwards.
  ~DeviceWatcher();
  DeviceWatcher(const DeviceWatcher&) = delete;
  DeviceWatcher& operator=(const DeviceWatcher&) = delete;

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace pw::platform::service
