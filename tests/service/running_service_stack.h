// A HAL service copy running as a service next to a pw5150-simd, on a private bus, and a client's batch through it, without a test framework.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/sync/named_event.h"
#include "scan_session.h"
#include "scanned_page.h"
#include "testing/child_process.h"
#include "testing/private_dbus_daemon.h"

namespace pw::testing {

// Everything in a process of its own, as on an installed machine: the
// simulator daemon with the installed device, the private bus, and the
// device's program copy registered with "-Service" and started the way the
// service manager starts it (no switch; the root and the bus in its
// environment). This process plays the clients. A stack lives in the root
// $PW5150_ROOT names when it is installed, and goes with everything installed
// and made in it, so that the next root installs the device afresh in the same
// process. The tests' fixture and the benchmarks start the same stack; a step
// that fails throws std::runtime_error naming it.
class RunningServiceStack {
 public:
  static constexpr const char* kSerial = "SVCE2E01";
  static constexpr const char* kFriendlyName = "Quillon Pagewell 5150";
  // Long enough for any step of the stack, short of a hang.
  static constexpr std::chrono::seconds kDeadline{20};

  RunningServiceStack() = default;
  RunningServiceStack(const RunningServiceStack&) = delete;
  RunningServiceStack& operator=(const RunningServiceStack&) = delete;
  ~RunningServiceStack() { Remove(); }

  // Starts the simulator daemon, installs its device, registers the buffer
  // classes, the in-process HAL and the copy, starts the bus and lets COM
  // activate the copy through it.
  void Install();
  // Stops what Install and StartService started; Install may follow.
  void Remove();

  // Starts the copy and waits until it has made its device-online event and
  // serves its name on the bus (a call before would make the bus start a copy);
  // whether that event was set then, i.e. the copy found the device at its start.
  bool StartService();
  // The process that owns the copy's bus name now; -1 when none does.
  pid_t CopyOnBus();
  // SIGTERM, as the service manager stops it; the exit status.
  std::optional<int> StopService();
  // One control command to the simulator daemon ("unplug", "load 2", ...).
  void SendToSimulator(const std::string& command);
  // The simulator daemon's answer to "status" (simscanner/control.h).
  std::string SimulatorStatus();
  // Whether the device-online event reaches `set` before the deadline.
  bool WaitOnline(bool set);
  // A grey 300 dpi duplex batch through the in-process HAL (created by its
  // class, as its clients create it), the bus and the running copy.
  scan::BatchResult ScanThroughService(std::vector<scan::ScannedPage>& pages, const scan::ReadProgress& progress = {});

 protected:
  std::string device_path_;
  std::string copy_;
  std::optional<ChildProcess> simulator_;
  std::optional<pw::testing::PrivateDbusDaemon> bus_;
  std::optional<ChildProcess> service_;
  platform::sync::NamedEvent online_;
};

// Polls `done` every few milliseconds until it holds or `deadline` passes.
template <typename Done>
bool WaitUntil(Done done, std::chrono::steady_clock::duration deadline) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

}  // namespace pw::testing
