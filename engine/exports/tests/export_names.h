// Every export of the engine by name and family, as one list for the tests that check them all.
//
// PW5150_EXPORT_NAMES(X) applies X to each name; the list needs no include, so
// the public-header test uses it with the engine's include folder alone.
#pragma once

// clang-format off
#define PW5150_EXPORT_NAMES(X) \
  X(InitializeDriver) X(InitializeScanner) X(TerminateDriver) X(ResetScanner) X(ShowInfo) X(ShowSupportDevices) \
  X(GetDeviceList) X(DestroyDeviceList) X(SelectDevice) \
  X(GetScannerStatus) X(GetScannerStatusEx) X(GetLastStatusCode) X(GetADFStatus) X(GetImprinterStatus) \
  X(GetEOPStatus) \
  X(GetScannerAbility) X(GetLogicalScannerAbility) X(GetScannerAbilityEx) X(GetLogicalScannerAbilityEx) \
  X(SetScanParameter) X(SetGammaTable) X(SetGamma16BitTable) X(TuneScanLength) X(SwitchStrip) X(SetSpeedMode) \
  X(StartScanJob) X(StartScan) X(ReadScan) X(ReadScanEx) X(StopScan) X(DoCancel) X(EndScanJob) \
  X(SetBatchScanParameter) X(Send2DConvolutionFilter) X(SetImprinterParameter) X(ReadScanEx2) X(GetMicrData) \
  X(GetBackgroundRaster) \
  X(SendUltraSonicConcernArea) X(ResetIntelligentMultiFeedData) X(ManageIntelligentMultiFeedData) \
  X(SaveIntelligentMultiFeedState) X(ReadUltraSonicRawData) \
  X(IsCalibrationDataFileExist) X(ResetCalibrationData) X(DoCalibrationData) X(SendRawDataControl) \
  X(ShadingCalibration) X(ReadFlashRAMInfo) X(ReadFlashRAMData) X(WriteFlashRAMData) X(SendControlRawData) \
  X(ReadRawData) \
  X(ReadNVMData) X(WriteNVMData) X(ReadQZNVMData) X(WriteQZNVMData) X(TestNVM) X(InitializeNVM) X(CheckNVMData) \
  X(SendEdgeData) X(SetNVRAMValue) X(ReadEndorserNVMData) \
  X(GetLightStatus) X(LampOn) X(LampOff) X(LampDim) X(FlatbedTransLightSwitch) \
  X(SetPowerSaveTime) X(SetPowerSavingTime) X(SendPowerOffTime) X(SendDateTime) \
  X(InitialButton) X(CheckPushButton) X(ReadPushButton) X(ResetPushButton) X(SetLEDNumber) X(ReadLEDNumber) \
  X(GetLCD_String) \
  X(InitializeScanProfileList) X(ReadScanProfileListInfo) X(ReadScanProfileList) X(WriteScanProfileList) \
  X(WriteNetworkValue) X(ReadNetworkValue) \
  X(GeneralOperation) X(ScanToTestCommand) X(ReadScanToTestData) X(ReadLearningStatus) X(SendLearningStatus) \
  X(EraseIRBaseValue) \
  X(GetRawDataInfo) X(ReadCaliFormat) X(ReadPRNURaw) X(DetectFirmwareStatus) X(DownLoadFirmware) \
  X(ReadAsicRegister) X(SendAsicRegister) X(WriteAsicRegister) X(DoPaperFeed) X(LeadingSideEdge) \
  X(SetConvolution) X(SetLCD_String) X(SaveFirmDebug) X(SendOpticalUnitControl) X(DetectOtherAccessories)
// clang-format on
