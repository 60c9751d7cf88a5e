// The thread that follows the installed still-image devices and reports their comings and goings.
#include "platform/service/device_watcher.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "device_hotplug.h"
#include "device_presence.h"
#include "platform/log/debug_output.h"
#include "platform/text.h"

namespace pw::platform::service {

namespace {

using std::chrono::milliseconds;

// Simulated scanners have no hot-plug notices; neither do real ones where libusb
// lacks them. A look costs a socket greeting or a walk of the bus list per device.
constexpr milliseconds kPollPeriod{300};
// With hot-plug notices the bus wakes us; this only picks up devices installed
// or removed in the registry meanwhile.
constexpr milliseconds kInstallPeriod{2000};
// Longest single wait in libusb's event handling, so that a lost interrupt can
// delay a stop by no more than this.
constexpr milliseconds kHotplugSlice{250};

}  // namespace

class DeviceWatcher::Impl {
 public:
  explicit Impl(ControlHandler handler) : handler_(std::move(handler)), presence_(LookAtDevices({})) {
    thread_ = std::thread([this] { Run(); });
  }

  ~Impl() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    hotplug_.Interrupt();
    thread_.join();
  }

 private:
  bool Stopping() {
    std::lock_guard lock(mutex_);
    return stopping_;
  }

  milliseconds Period() const {
    if (!hotplug_.available()) return kPollPeriod;
    const bool any_simulated = std::any_of(presence_.begin(), presence_.end(),
                                           [](const auto& entry) { return entry.second.simulated; });
    return any_simulated ? kPollPeriod : kInstallPeriod;
  }

  // Until the period is over, the bus reports a change or the watcher stops.
  void Wait(milliseconds period) {
    if (!hotplug_.available()) {
      std::unique_lock lock(mutex_);
      wake_.wait_for(lock, period, [this] { return stopping_; });
      return;
    }
    const auto until = std::chrono::steady_clock::now() + period;
    while (!Stopping()) {
      const auto left = std::chrono::ceil<milliseconds>(until - std::chrono::steady_clock::now());
      if (left <= milliseconds::zero()) return;
      if (hotplug_.Wait(std::min(left, kHotplugSlice))) return;
    }
  }

  void Run() {
    while (!Stopping()) {
      Wait(Period());
      if (Stopping()) return;
      DevicePresence look = LookAtDevices(presence_);
      const std::vector<DeviceChange> changes = CompareLooks(presence_, look);
      presence_ = std::move(look);
      for (const DeviceChange& change : changes) {
        if (Stopping()) return;
        Report(change);
      }
    }
  }

  void Report(const DeviceChange& change) {
    const std::optional<std::u16string> path = platform::Utf8ToUtf16(change.path);
    if (!path) return;  // the device layer accepts only ASCII paths; nothing else reaches here
    try {
      handler_(kControlDeviceEvent, change.event_type, *path);
    } catch (const std::exception& error) {
      // The handler's failure is its own; the watcher goes on with the next change.
      platform::OutputDebugString("DeviceWatcher: the control handler failed: " + std::string(error.what()) + "\n");
    } catch (...) {
      platform::OutputDebugString("DeviceWatcher: the control handler failed\n");
    }
  }

  ControlHandler handler_;
  DeviceHotplug hotplug_;
  DevicePresence presence_;  // only the watcher's thread touches it after the constructor

  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::thread thread_;
};

DeviceWatcher::DeviceWatcher(ControlHandler handler) : impl_(std::make_unique<Impl>(std::move(handler))) {}
DeviceWatcher::~DeviceWatcher() = default;

}  // namespace pw::platform::service
