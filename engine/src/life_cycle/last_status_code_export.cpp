// GetLastStatusCode: the caller's poll that reports the last error and advances warm-up and calibration.
#include "debug_log/debug_log.h"
#include "life_cycle/status_poll.h"
#include "platform/export.h"
#include "pw5150/status.h"
#include "status/status_pair.h"

using namespace pw::engine;

PW_EXPORT int PW_STDCALL GetLastStatusCode(std::uint32_t, std::int32_t* code) {
  LogMessage(1, "=> GetLastStatusCode");
  std::uint32_t error = 0;
  GetScannerStatusEx(nullptr, nullptr, nullptr, &error);
  std::int32_t value = static_cast<std::int32_t>(error);
  PollOutcome outcome = PollOutcome::Other;
  if (error == kErrorWarmingUp) {
    outcome = PollWarmUp(&error);
    if (outcome == PollOutcome::Running) value = pw5150::kCodeStillWarmingUp;
  } else if (error == kErrorCalibrationPending) {
    outcome = PollCalibrationStep(&error);
    if (outcome == PollOutcome::Running) value = pw5150::kCodeStillCalibrating;
  }
  if (outcome == PollOutcome::Done) value = 0;
  if (outcome == PollOutcome::Failed) {
    // The poll's own exchange failed: its error number is the answer.
    if (code) *code = static_cast<std::int32_t>(error);
    return 1;
  }
  // A lamp neither ready nor warming up leaves the stored error number as the answer.
  if (code) *code = value;
  LogMessage(1, "Status=%d", value);
  LogMessage(1, "<= GetLastStatusCode ");
  return 1;
}
