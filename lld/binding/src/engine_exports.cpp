// The look-up of the engine's entry table by export name.
#include "lld/engine_exports.h"

namespace pw::lld {
namespace {

// The slot takes whatever the lookup returns, including null.
template <typename Fn>
bool Bind(dylib::Library& library, const char* name, Fn& slot) {
  slot = library.Function<Fn>(name);
  return slot != nullptr;
}

}  // namespace

// e is reset first, so slots from an earlier bind never survive. Required exports stop at the
// first absent name: later required names are not looked up, e is cleared again, and missing gets
// that name. Optional exports just stay null when absent, so callers test them before use.
bool BindEngineExports(dylib::Library& library, EngineExports& e, const char** missing) {
  e = EngineExports{};
  const char* absent = nullptr;
  // Once absent is set, later calls do nothing.
  auto need = [&](const char* name, auto& slot) {
    if (absent == nullptr && !Bind(library, name, slot)) absent = name;
  };
  need("SelectDevice", e.SelectDevice);
  need("InitializeDriver", e.InitializeDriver);
  need("InitializeScanner", e.InitializeScanner);
  need("TerminateDriver", e.TerminateDriver);
  need("StartScan", e.StartScan);
  need("ReadScan", e.ReadScan);
  need("StopScan", e.StopScan);
  need("SetScanParameter", e.SetScanParameter);
  need("SetGammaTable", e.SetGammaTable);
  need("GetScannerStatus", e.GetScannerStatus);
  need("GetScannerAbilityEx", e.GetScannerAbilityEx);
  need("SetPowerSaveTime", e.SetPowerSaveTime);
  need("InitialButton", e.InitialButton);
  need("ResetPushButton", e.ResetPushButton);
  need("ReadPushButton", e.ReadPushButton);
  need("ResetScanner", e.ResetScanner);
  need("ReadNVMData", e.ReadNVMData);
  need("WriteNVMData", e.WriteNVMData);
  if (absent != nullptr) {
    e = EngineExports{};
    if (missing != nullptr) *missing = absent;
    return false;
  }

  // The result is ignored, so any optional export may be missing.
  auto may = [&](const char* name, auto& slot) { Bind(library, name, slot); };
  may("SetNVRAMValue", e.SetNVRAMValue);
  may("ReadScanEx", e.ReadScanEx);
  may("GetADFStatus", e.GetADFStatus);
  may("GetBackgroundRaster", e.GetBackgroundRaster);
  may("DoCancel", e.DoCancel);
  may("TuneScanLength", e.TuneScanLength);
  may("GetScannerStatusEx", e.GetScannerStatusEx);
  may("LampOn", e.LampOn);
  may("LampOff", e.LampOff);
  may("IsCalibrationDataFileExist", e.IsCalibrationDataFileExist);
  may("DoCalibrationData", e.DoCalibrationData);
  may("ResetCalibrationData", e.ResetCalibrationData);
  may("SetPowerSavingTime", e.SetPowerSavingTime);
  may("SendPowerOffTime", e.SendPowerOffTime);
  may("DownLoadFirmware", e.DownLoadFirmware);
  may("InitializeScanProfileList", e.InitializeScanProfileList);
  may("ReadScanProfileListInfo", e.ReadScanProfileListInfo);
  may("ReadScanProfileList", e.ReadScanProfileList);
  may("WriteScanProfileList", e.WriteScanProfileList);
  may("ReadNetworkValue", e.ReadNetworkValue);
  may("WriteNetworkValue", e.WriteNetworkValue);
  may("GetLastStatusCode", e.GetLastStatusCode);
  may("EndScanJob", e.EndScanJob);
  // Success always clears missing, so a name left from an earlier failure is never reported.
  if (missing != nullptr) *missing = nullptr;
  return true;
}

}  // namespace pw::lld
