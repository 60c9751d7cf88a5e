// libusb's hot-plug notices, as a wait that ends when a USB device comes or goes.
#pragma once

#include <chrono>

struct libusb_context;

namespace pw::platform::service {

// A libusb context of its own, so that handling its events here never competes
// with the transfers of the device layer's context. Without libusb or without
// hot-plug support on this system it is not `available` and waits nothing.
class DeviceHotplug {
 public:
  DeviceHotplug();
  ~DeviceHotplug();
  DeviceHotplug(const DeviceHotplug&) = delete;
  DeviceHotplug& operator=(const DeviceHotplug&) = delete;

  bool available() const { return context_ != nullptr; }

  // Handles libusb's events for at most `timeout`; true when a device arrived
  // or left meanwhile. Returns early after Interrupt.
  bool Wait(std::chrono::milliseconds timeout);
  // Makes a Wait of another thread return now (or the next one, when none runs).
  void Interrupt();

 private:
  libusb_context* context_ = nullptr;
  int callback_ = 0;
  bool changed_ = false;  // only touched by the thread that waits
};

}  // namespace pw::platform::service
