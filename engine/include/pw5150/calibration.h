// The engine's device-calibration exports as callers bind them.
//
// The sequence: ResetCalibrationData, then DoCalibrationData (0 with 254/3011
// while the calibration is still to be done), then GetLastStatusCode until its
// code is no longer -2002; DoCalibrationData then answers 1.
#pragma once

#include <cstdint>

#include "pw5150/calling_convention.h"

namespace pw5150 {

}  // namespace pw5150

// *exists: byte 25 of the device's calibration-data presence record (1 = calibrated).
PW5150_API int PW5150_CALL IsCalibrationDataFileExist(std::uint8_t* exists);
// *passes = 1; forgets any calibration the engine started or saw complete.
PW5150_API int PW5150_CALL ResetCalibrationData(std::uint16_t* passes);
// 1 once the device calibration completed, else 0 with 254/3011.
PW5150_API int PW5150_CALL DoCalibrationData();

namespace pw5150 {

using IsCalibrationDataFileExistFn = decltype(&::IsCalibrationDataFileExist);
using ResetCalibrationDataFn = decltype(&::ResetCalibrationData);
using DoCalibrationDataFn = decltype(&::DoCalibrationData);

}  // namespace pw5150
