// The engine call wrappers: trace lines around each call, the call skipped with a fixed answer when the entry is missing or the scanner is not ready.
#pragma once

#include <cstdint>

#include "engine/cv_records.h"
#include "pw5150/pass_through.h"
#include "pw5150/pw5150.h"

namespace pw::isis::eng {

std::int32_t InitializeDriver();
std::int32_t InitializeScanner();
std::int32_t TerminateDriver();
std::int32_t GetScannerAbility(pw5150::ScannerAbility* ability);
std::int32_t GetScannerAbilityEx(pw5150::ScannerAbilityEx* ability);
std::int32_t GetScannerStatus(std::uint8_t* status);
// *error keeps the caller's value when neither status entry is bound.
std::int32_t GetScannerStatusEx(std::uint32_t* error);
std::int32_t GetADFStatus(std::uint8_t* paper);
// Whether GetADFStatus's byte reports paper. The byte is the device's media
// check, whose bit 0 is the paper sensor: this scanner also sets bit 0x20
// (feeder closed and ready) on an empty feeder.
inline bool PaperIn(std::uint8_t status) { return (status & 0x01) != 0; }
std::int32_t GetLightStatus(std::uint8_t* lamp);
std::int32_t LampOn();
std::int32_t SetPowerSaveTime(std::uint16_t minutes);
std::int32_t ReadNVMData(pw5150::NVMData* nvm);
std::int32_t WriteNVMData(const pw5150::NVMData* nvm);
std::int32_t SetNVRAMValue(const void* data, std::uint32_t size, std::uint16_t tag);
std::int32_t GeneralOperation(std::uint8_t operation, std::uint16_t tag, std::uint32_t data_type, std::uint16_t count,
                              void* data);
std::int32_t IsCalibrationDataFileExist(std::uint8_t* exists);
std::int32_t GetPrepareStatus(std::uint8_t* status);
std::int32_t ResetCalibrationData(std::uint16_t* passes);
std::int32_t DoCalibrationData();
std::int32_t StartScanJob();
std::int32_t EndScanJob();
std::int32_t SwitchStrip(std::uint16_t color);
std::int32_t SetScanParameter(const pw5150::ScanParameter* parameter);
std::int32_t TuneScanLength(std::uint16_t direction, std::uint16_t lines, std::uint8_t portion);
std::int32_t SetGammaTable(const std::uint8_t* table, std::uint8_t channel, std::uint16_t size);
std::int32_t StartScan();
std::int32_t ReadScan(std::uint8_t* buffer, std::uint32_t count);
std::int32_t StopScan();
void DoCancel();
std::int32_t PassThroughCmd(pw5150::PassThroughCommand* command);

// The alternative interface's own wrappers.
std::int32_t CVSetParameter(const DeviceParameter* parameter);
std::int32_t CVStartScan();
// The image callback handed to CVStartScan.
std::int32_t PW_STDCALL CvImageCallback(std::uint32_t, std::uint32_t, const std::uint8_t* data, std::uint32_t count,
                                        std::uint32_t, std::uint32_t, std::int32_t status);
// In place of ReadScan: copies `lines` lines of `bytes_per_line` from the page
// buffer once they arrived (waiting in 100 ms steps); -700, or -716 when the
// transfer failed.
std::int32_t ReadPageBuffer(std::uint8_t* destination, std::uint32_t first_line, std::uint32_t lines,
                            std::uint32_t bytes_per_line);

}  // namespace pw::isis::eng
