// The device-calibration exports.
#pragma once

#include <cstdint>

#include "platform/export.h"

extern "C" {
int PW_STDCALL IsCalibrationDataFileExist(std::uint8_t* exists);
int PW_STDCALL ResetCalibrationData(std::uint16_t* passes);
// DoCalibrationData returns 0 until a GetLastStatusCode poll has seen the calibration complete.
int PW_STDCALL DoCalibrationData();
}
