// The service's status record.
#include "service_status.h"

namespace pw::hal::service {

// Each state report clears the check point and wait hint. The exit code and accepted controls are
// kept.
void ServiceStatus::Report(ServiceState state) {
  std::lock_guard lock(mutex_);
  record_.state = state;
  record_.check_point = 0;
  record_.wait_hint = 0;
}

bool ServiceStatus::ReportRunning() {
  std::lock_guard lock(mutex_);
  // From any other state, for instance stop-pending after a stop, the record is left as it is and
  // false is returned.
  if (record_.state != ServiceState::StartPending) return false;
  record_.state = ServiceState::Running;
  return true;
}

void ServiceStatus::SetExitCode(std::int32_t exit_code) {
  std::lock_guard lock(mutex_);
  record_.exit_code = exit_code;
}

// The record is copied under the lock, so the caller sees all fields from one moment.
ServiceStatusRecord ServiceStatus::Current() const {
  std::lock_guard lock(mutex_);
  return record_;
}

}  // namespace pw::hal::service
