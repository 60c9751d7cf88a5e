// libusb hot-plug notices on a context of their own.
#include "device_hotplug.h"

#include <libusb.h>
#include <sys/time.h>

namespace pw::platform::service {

namespace {

// Runs inside libusb's event handling, on the thread that waits.
int NoteChange(libusb_context*, libusb_device*, libusb_hotplug_event, void* changed) {
  *static_cast<bool*>(changed) = true;
  // Returning 0 keeps the callback registered; a nonzero value would deregister it.
  return 0;  // stay registered
}

}  // namespace

DeviceHotplug::DeviceHotplug() {
  libusb_context* context = nullptr;
  // After any failure context_ stays null, so available() is false and Wait returns false at once.
  if (libusb_init(&context) != LIBUSB_SUCCESS) return;
  if (libusb_has_capability(LIBUSB_CAP_HAS_HOTPLUG) == 0 ||
      libusb_hotplug_register_callback(
          context,
          static_cast<libusb_hotplug_event>(LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED | LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT),
          static_cast<libusb_hotplug_flag>(0), LIBUSB_HOTPLUG_MATCH_ANY, LIBUSB_HOTPLUG_MATCH_ANY,
          LIBUSB_HOTPLUG_MATCH_ANY, &NoteChange, &changed_, &callback_) != LIBUSB_SUCCESS) {
    // The context is released here and stored in context_ only after registration succeeds, so the
    // destructor never deregisters a callback that was never registered.
    libusb_exit(context);
    return;
  }
  context_ = context;
}

DeviceHotplug::~DeviceHotplug() {
  if (context_ == nullptr) return;
  libusb_hotplug_deregister_callback(context_, callback_);
  libusb_exit(context_);
}

bool DeviceHotplug::Wait(std::chrono::milliseconds timeout) {
  if (context_ == nullptr) return false;
  // The flag is reset first so that only changes seen during this call count; the callback sets it
  // on this thread inside the libusb call below.
  changed_ = false;
  timeval tv{};
  // For example, 1250 ms becomes 1 s and 250000 µs.
  tv.tv_sec = static_cast<time_t>(timeout.count() / 1000);
  tv.tv_usec = static_cast<suseconds_t>((timeout.count() % 1000) * 1000);
  // The result of this call is ignored, so an error reads the same as a wait with no change.
  libusb_handle_events_timeout_completed(context_, &tv, nullptr);
  return changed_;
}

void DeviceHotplug::Interrupt() {
  if (context_ != nullptr) libusb_interrupt_event_handler(context_);
}

}  // namespace pw::platform::service
