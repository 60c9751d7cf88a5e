// The status exports GetScannerStatus and GetScannerStatusEx: the pair, never the device.
#include "debug_log/debug_log.h"
#include "platform/export.h"
#include "pw5150/status.h"
#include "status/status_pair.h"

using pw::engine::LogMessage;

// Answers from the kept status pair without touching the device. A null `status` only skips the
// copy, and the result is always 1.
PW_EXPORT int PW_STDCALL GetScannerStatus(std::uint8_t*, std::uint8_t*, std::uint8_t*, std::uint8_t* status) {
  LogMessage(1, "=> GetScannerStatus");
  const std::uint8_t value = pw::engine::ReportedStatus();
  if (status) *status = value;
  LogMessage(1, "ErrorCode=%d", value);
  LogMessage(1, "<= GetScannerStatus ");
  return 1;
}

// The same for the pair's error number. GetLastStatusCode calls this with null arguments and uses
// the number to choose between a warm-up poll and a calibration poll.
PW_EXPORT int PW_STDCALL GetScannerStatusEx(void*, void*, void*, std::uint32_t* error) {
  LogMessage(1, "=> GetScannerStatusEx");
  const std::uint32_t value = pw::engine::ReportedError();
  if (error) *error = value;
  LogMessage(1, "ErrorCode=%d", static_cast<int>(value));
  LogMessage(1, "<= GetScannerStatusEx ");
  return 1;
}
