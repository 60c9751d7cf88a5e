// Binding and unbinding the engine library.
#include "engine/engine_binding.h"

#include "engine/engine_calls.h"
#include "host/host_calls.h"
#include "settings/trace_file.h"
#include "state/driver_state.h"
#include "support/util/search_path.h"

namespace pw::isis {
namespace {

// Fn is deduced from the slot's own type, so each lookup asks the library for exactly the
// signature that slot declares. Every call overwrites the slot, so what it holds comes only from
// the library passed in.
template <typename Fn>
void Bind(dylib::Library& library, const char* name, Fn& slot) {
  slot = library.Function<Fn>(name);
}

// Fills the alternative table only. LoadDrvDll calls this instead of BindPlain, never both, so
// with this interface the plain slots keep whatever they held before.
void BindCv(dylib::Library& library, CvEntries& cv) {
  Bind(library, "CVInitializeDriver", cv.CVInitializeDriver);
  Bind(library, "CVTerminateDriver", cv.CVTerminateDriver);
  Bind(library, "CVInitializeDevice", cv.CVInitializeDevice);
  Bind(library, "CVTerminateDevice", cv.CVTerminateDevice);
  Bind(library, "CVGetDeviceAbility", cv.CVGetDeviceAbility);
  Bind(library, "CVSensorStatus", cv.CVSensorStatus);
  Bind(library, "CVSetParameter", cv.CVSetParameter);
  Bind(library, "CVSetGamma", cv.CVSetGamma);
  Bind(library, "CVStartJob", cv.CVStartJob);
  Bind(library, "CVStopJob", cv.CVStopJob);
  Bind(library, "CVStartScan", cv.CVStartScan);
  Bind(library, "CVStopScan", cv.CVStopScan);
}

// Binds each plain slot by the engine's export name. A name the library lacks leaves its slot
// empty, and the wrapper for that entry then answers its fixed value without calling.
void BindPlain(dylib::Library& library, PlainEntries& e) {
  Bind(library, "InitializeDriver", e.InitializeDriver);
  Bind(library, "InitializeScanner", e.InitializeScanner);
  Bind(library, "TerminateDriver", e.TerminateDriver);
  Bind(library, "GetScannerAbility", e.GetScannerAbility);
  Bind(library, "GetScannerAbilityEx", e.GetScannerAbilityEx);
  Bind(library, "GetScannerStatus", e.GetScannerStatus);
  Bind(library, "GetScannerStatusEx", e.GetScannerStatusEx);
  Bind(library, "GetADFStatus", e.GetADFStatus);
  Bind(library, "GetLightStatus", e.GetLightStatus);
  Bind(library, "LampOn", e.LampOn);
  Bind(library, "SetPowerSaveTime", e.SetPowerSaveTime);
  Bind(library, "ReadNVMData", e.ReadNVMData);
  Bind(library, "WriteNVMData", e.WriteNVMData);
  Bind(library, "SetNVRAMValue", e.SetNVRAMValue);
  Bind(library, "GeneralOperation", e.GeneralOperation);
  Bind(library, "IsCalibrationDataFileExist", e.IsCalibrationDataFileExist);
  Bind(library, "GetPrepareStatus", e.GetPrepareStatus);
  Bind(library, "ResetCalibrationData", e.ResetCalibrationData);
  Bind(library, "DoCalibrationData", e.DoCalibrationData);
  Bind(library, "StartScanJob", e.StartScanJob);
  Bind(library, "EndScanJob", e.EndScanJob);
  Bind(library, "SwitchStrip", e.SwitchStrip);
  Bind(library, "SetScanParameter", e.SetScanParameter);
  Bind(library, "TuneScanLength", e.TuneScanLength);
  Bind(library, "SetGammaTable", e.SetGammaTable);
  Bind(library, "StartScan", e.StartScan);
  Bind(library, "ReadScan", e.ReadScan);
  Bind(library, "StopScan", e.StopScan);
  Bind(library, "DoCancel", e.DoCancel);
  Bind(library, "PassThroughCmd", e.PassThroughCmd);
}

}  // namespace

// With no backslash, find_last_of gives npos and npos + 1 wraps to 0, so the whole text is kept.
// For example, "Engine.x.dll" loses only its last extension and becomes "libEngine.x.so". A name
// without a dot is kept whole.
std::string EngineFileName(std::string_view windows_path) {
  std::string_view file = windows_path.substr(windows_path.find_last_of('\\') + 1);
  if (const auto dot = file.rfind('.'); dot != std::string_view::npos) file = file.substr(0, dot);
  return "lib" + std::string(file) + ".so";
}

std::int32_t LoadDrvDll(HostRecord* host) {
  DriverState& state = State();
  // A null host keeps the host recorded by an earlier call.
  if (host != nullptr) state.Host = host;
  // The file name comes from the stored string, or from the Windows-style default when it is
  // absent. The library is then looked for only in the system folder.
  const std::string file = EngineFileName(FetchStringOr(4750, "\\PW5150.dll"));
  const std::filesystem::path folder = support::SystemFolder();
  EngineBindingState& engine = state.Engine;
  ++engine.EngineLoads;
  // An earlier load that failed left no library: a later call tries again
  // rather than report a binding that does not exist.
  if (engine.EngineModule) return 1;
  engine.EngineModule = dylib::Library::Open(folder / file);
  TraceNumber(1, "  ", 1, "LoadDrvDll - DriverLoad", engine.EngineLoads);
  // Only a library that loaded counts as bound.
  if (!engine.EngineModule) return 0;
  // The interface is chosen by whether the library exports "CVInitializeDriver". With it, only the
  // alternative table is bound and CvInterface is 1. Without it, the plain table is bound. The
  // eng:: wrappers that have both forms test CvInterface to pick a table.
  engine.CvInterface = 0;
  if (engine.EngineModule.Symbol("CVInitializeDriver") != nullptr) {
    engine.CvInterface = 1;
    BindCv(engine.EngineModule, engine.Cv);
    return 1;
  }
  BindPlain(engine.EngineModule, engine.Entries);
  return 1;
}

std::int32_t FreeDrvDll() {
  TraceLine(1, "  ", 1, "FreeDrvDll");
  EngineBindingState& engine = State().Engine;
  // With nothing loaded there is nothing to end, and the answer is still 1.
  if (!engine.EngineModule) return 1;
  // The engine is told to terminate while its library is still mapped, since the termination entry
  // lives in it. TerminateDriver also clears ScannerReady, so later gated wrappers skip their
  // calls.
  eng::TerminateDriver();
  engine.EngineModule.Close();
  // Emptying the plain slots means a plain wrapper called after unloading finds null and answers
  // its fixed value instead of calling into the closed library.
  engine.Entries = PlainEntries{};
  return 1;
}

}  // namespace pw::isis
