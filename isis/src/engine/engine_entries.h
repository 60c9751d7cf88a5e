// EngineEntries: one slot per engine export the driver uses, empty when the library lacks the name.
#pragma once

#include "engine/cv_records.h"
#include "pw5150/pass_through.h"
#include "pw5150/pw5150.h"

namespace pw::isis {

// Plain engine exports, bound by BindPlain when the library has no "CVInitializeDriver". Every
// slot starts null and FreeDrvDll resets the whole table to that state, so each wrapper tests its
// slot for null before calling.
struct PlainEntries {
  pw5150::InitializeDriverFn InitializeDriver = nullptr;
  pw5150::InitializeScannerFn InitializeScanner = nullptr;
  pw5150::TerminateDriverFn TerminateDriver = nullptr;
  pw5150::GetScannerAbilityFn GetScannerAbility = nullptr;
  pw5150::GetScannerAbilityExFn GetScannerAbilityEx = nullptr;
  pw5150::GetScannerStatusFn GetScannerStatus = nullptr;
  // GetScannerStatusEx falls back to the GetScannerStatus slot when this one is empty.
  pw5150::GetScannerStatusExFn GetScannerStatusEx = nullptr;
  pw5150::GetADFStatusFn GetADFStatus = nullptr;
  pw5150::GetLightStatusFn GetLightStatus = nullptr;
  pw5150::LampOnFn LampOn = nullptr;
  pw5150::SetPowerSaveTimeFn SetPowerSaveTime = nullptr;
  // ReadNVMData and WriteNVMData work as a pair: a write reaches the engine only after a
  // successful read.
  pw5150::ReadNVMDataFn ReadNVMData = nullptr;
  pw5150::WriteNVMDataFn WriteNVMData = nullptr;
  pw5150::SetNVRAMValueFn SetNVRAMValue = nullptr;
  pw5150::GeneralOperationFn GeneralOperation = nullptr;
  pw5150::IsCalibrationDataFileExistFn IsCalibrationDataFileExist = nullptr;
  pw5150::GetPrepareStatusFn GetPrepareStatus = nullptr;
  pw5150::ResetCalibrationDataFn ResetCalibrationData = nullptr;
  pw5150::DoCalibrationDataFn DoCalibrationData = nullptr;
  pw5150::StartScanJobFn StartScanJob = nullptr;
  pw5150::EndScanJobFn EndScanJob = nullptr;
  pw5150::SwitchStripFn SwitchStrip = nullptr;
  pw5150::SetScanParameterFn SetScanParameter = nullptr;
  pw5150::TuneScanLengthFn TuneScanLength = nullptr;
  pw5150::SetGammaTableFn SetGammaTable = nullptr;
  pw5150::StartScanFn StartScan = nullptr;
  pw5150::ReadScanFn ReadScan = nullptr;
  // StopScan is called only while StopScanPending is nonzero.
  pw5150::StopScanFn StopScan = nullptr;
  pw5150::DoCancelFn DoCancel = nullptr;
  pw5150::PassThroughCmdFn PassThroughCmd = nullptr;
};

// Alternative-interface exports, bound only when the library exports "CVInitializeDriver". The
// shown wrappers check each slot for null and skip the call, or fall back to the plain form, when
// it is empty.
struct CvEntries {
  CVInitializeDriverFn CVInitializeDriver = nullptr;
  CVTerminateDriverFn CVTerminateDriver = nullptr;
  CVInitializeDeviceFn CVInitializeDevice = nullptr;
  CVTerminateDeviceFn CVTerminateDevice = nullptr;
  CVGetDeviceAbilityFn CVGetDeviceAbility = nullptr;
  CVSensorStatusFn CVSensorStatus = nullptr;
  CVSetParameterFn CVSetParameter = nullptr;
  CVSetGammaFn CVSetGamma = nullptr;
  CVStartJobFn CVStartJob = nullptr;
  CVStopJobFn CVStopJob = nullptr;
  CVStartScanFn CVStartScan = nullptr;
  CVStopScanFn CVStopScan = nullptr;
};

}  // namespace pw::isis
