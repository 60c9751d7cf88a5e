// The engine's device-calibration exports as callers bind them.
//
// The sequence: ResetCalibrationData, then DoCalibrationData (0 with 254/3011
// while the calibration is still to be done), then GetLastStatusCode until its
// code is no longer -2002; DoCalibrationData then answers 1.
#pragma once

#include <cstdint>

#include "platform/export.h"

namespace pw5150 {

// *exists: byte 25 of the device's calibration-data presence record (1 = calibrated).
using IsCalibrationDataFileExistFn = int(PW_STDCALL*)(std::uint8_t* exists);
// *passes = 1; forgets any calibration the engine started or saw complete.
using ResetCalibrationDataFn = int(PW_STDCALL*)(std::uint16_t* passes);
// 1 once the device calibration completed, else 0 with 254/3011.
using DoCalibrationDataFn = int(PW_STDCALL*)();

}  // namespace pw5150
