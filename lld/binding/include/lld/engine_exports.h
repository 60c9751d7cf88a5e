// The engine's entry table as the driver binds it: the required set, the optional set, and the look-up by name.
#pragma once

#include "platform/dylib/library.h"
#include "pw5150/pw5150.h"

namespace pw::lld {

struct EngineExports {
  // Required: the first one missing stops the binding.
  pw5150::SelectDeviceFn SelectDevice = nullptr;
  pw5150::InitializeDriverFn InitializeDriver = nullptr;
  pw5150::InitializeScannerFn InitializeScanner = nullptr;
  pw5150::TerminateDriverFn TerminateDriver = nullptr;
  pw5150::StartScanFn StartScan = nullptr;
  pw5150::ReadScanFn ReadScan = nullptr;
  pw5150::StopScanFn StopScan = nullptr;
  pw5150::SetScanParameterFn SetScanParameter = nullptr;
  pw5150::SetGammaTableFn SetGammaTable = nullptr;
  pw5150::GetScannerStatusFn GetScannerStatus = nullptr;
  pw5150::GetScannerAbilityExFn GetScannerAbilityEx = nullptr;
  pw5150::SetPowerSaveTimeFn SetPowerSaveTime = nullptr;
  pw5150::InitialButtonFn InitialButton = nullptr;
  pw5150::ResetPushButtonFn ResetPushButton = nullptr;
  pw5150::ReadPushButtonFn ReadPushButton = nullptr;
  pw5150::ResetScannerFn ResetScanner = nullptr;
  pw5150::ReadNVMDataFn ReadNVMData = nullptr;
  pw5150::WriteNVMDataFn WriteNVMData = nullptr;
  // Optional: a missing one stays null.
  pw5150::SetNVRAMValueFn SetNVRAMValue = nullptr;
  pw5150::ReadScanExFn ReadScanEx = nullptr;
  pw5150::GetADFStatusFn GetADFStatus = nullptr;
  pw5150::GetBackgroundRasterFn GetBackgroundRaster = nullptr;
  pw5150::DoCancelFn DoCancel = nullptr;
  pw5150::TuneScanLengthFn TuneScanLength = nullptr;
  pw5150::GetScannerStatusExFn GetScannerStatusEx = nullptr;
  pw5150::LampOnFn LampOn = nullptr;
  pw5150::LampOffFn LampOff = nullptr;
  pw5150::IsCalibrationDataFileExistFn IsCalibrationDataFileExist = nullptr;
  pw5150::DoCalibrationDataFn DoCalibrationData = nullptr;
  pw5150::ResetCalibrationDataFn ResetCalibrationData = nullptr;
  pw5150::SetPowerSavingTimeFn SetPowerSavingTime = nullptr;
  pw5150::SendPowerOffTimeFn SendPowerOffTime = nullptr;
  pw5150::DownLoadFirmwareFn DownLoadFirmware = nullptr;
  pw5150::InitializeScanProfileListFn InitializeScanProfileList = nullptr;
  pw5150::ReadScanProfileListInfoFn ReadScanProfileListInfo = nullptr;
  pw5150::ReadScanProfileListFn ReadScanProfileList = nullptr;
  pw5150::WriteScanProfileListFn WriteScanProfileList = nullptr;
  pw5150::ReadNetworkValueFn ReadNetworkValue = nullptr;
  pw5150::WriteNetworkValueFn WriteNetworkValue = nullptr;
  // Optional too: the engine's calibration completes only while its status
  // code is polled, and a job that failed stays open without EndScanJob.
  pw5150::GetLastStatusCodeFn GetLastStatusCode = nullptr;
  pw5150::EndScanJobFn EndScanJob = nullptr;
};

// Looks the required names up in order, then the optional ones. False, with
// the table cleared and the first missing name in `missing`, when a required
// export is absent.
bool BindEngineExports(dylib::Library& library, EngineExports& exports, const char** missing);

}  // namespace pw::lld
