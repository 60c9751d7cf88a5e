// The service's status record: its state from start to stop, the controls it takes and its exit code.
#pragma once

#include <cstdint>
#include <mutex>

namespace pw::hal::service {

enum class ServiceState : std::uint32_t {
  Stopped = 1,
  StartPending = 2,
  StopPending = 3,
  Running = 4,
};

// Stop, pause and continue, shutdown, hardware profile change, power events, session changes.
inline constexpr std::uint32_t kAcceptedControls = 0xE7;

struct ServiceStatusRecord {
  ServiceState state = ServiceState::Stopped;
  std::uint32_t controls_accepted = kAcceptedControls;
  std::int32_t exit_code = 0;
  std::uint32_t check_point = 0;
  std::uint32_t wait_hint = 0;
};

// The service runs as a bus-activated unit, so nothing outside reads this
// record; the control handler and the service main keep it so that a stop
// that comes while the service starts is not reported as running.
class ServiceStatus {
 public:
  void Report(ServiceState state);
  // Running is reported only from start-pending: a stop that came first holds.
  bool ReportRunning();
  void SetExitCode(std::int32_t exit_code);
  ServiceStatusRecord Current() const;

 private:
  mutable std::mutex mutex_;
  ServiceStatusRecord record_;
};

}  // namespace pw::hal::service
