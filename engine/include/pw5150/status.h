// The engine's status exports as callers bind them, and the values they report.
//
// Every export keeps the status byte and the engine error number of its last
// failure; a later success does not clear them. GetScannerStatus reports the
// status byte, GetScannerStatusEx the error number, and GetLastStatusCode drives
// the lamp warm-up and the device calibration step while the caller polls it.
#pragma once

#include <cstdint>

#include "pw5150/calling_convention.h"

namespace pw5150 {

// Error numbers a caller polls GetLastStatusCode for.
inline constexpr std::uint32_t kErrorWarmingUp = 2009;
inline constexpr std::uint32_t kErrorCalibrationPending = 3011;

// GetLastStatusCode's code while the step is still running.
inline constexpr std::int32_t kCodeStillWarmingUp = -2000;
inline constexpr std::int32_t kCodeStillCalibrating = -2002;

}  // namespace pw5150

// The status byte of the last failure (or of the message the last scan forwarded).
// Only the fourth argument is written.
PW5150_API int PW5150_CALL GetScannerStatus(std::uint8_t* unused1, std::uint8_t* unused2, std::uint8_t* unused3,
                                            std::uint8_t* status);
// The engine error number of the last failure (or of the forwarded message).
PW5150_API int PW5150_CALL GetScannerStatusEx(void* unused1, void* unused2, void* unused3, std::uint32_t* error);
// 0 when no step is pending, -2000 / -2002 while the warm-up / calibration step
// runs, else the error number of the last failure.
PW5150_API int PW5150_CALL GetLastStatusCode(std::uint32_t unused, std::int32_t* code);

namespace pw5150 {

using GetScannerStatusFn = decltype(&::GetScannerStatus);
using GetScannerStatusExFn = decltype(&::GetScannerStatusEx);
using GetLastStatusCodeFn = decltype(&::GetLastStatusCode);

}  // namespace pw5150
