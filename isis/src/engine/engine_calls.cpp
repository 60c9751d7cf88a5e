// The plain interface's call wrappers (the alternative forms where an entry has one).
#include "engine/engine_calls.h"

#include "engine/call_trace.h"
#include "engine/record_trace.h"
#include "state/driver_state.h"

namespace pw::isis::eng {
namespace {

// Every helper reads the one shared DriverState, so each wrapper sees the slots and flags that
// LoadDrvDll and InitializeScanner last set.
EngineBindingState& Engine() { return State().Engine; }
PlainEntries& Entries() { return Engine().Entries; }
// Both conditions are needed. A bound entry is not enough until InitializeScanner has succeeded
// and set ScannerReady, and TerminateDriver clears it again, so calls gated on Ready answer their
// fallback outside that window.
bool Ready(const void* entry) { return entry != nullptr && Engine().ScannerReady != 0; }
// The pointer stays valid only while CvDeviceName is unchanged; the alternative calls take it as
// the device name.
const char* Device() { return Engine().CvDeviceName.c_str(); }

// The common shape: "In", timing, the call or the fixed answer, timing, "Out".
template <typename Call>
std::int32_t Wrapped(const char* name, bool timing, bool call, std::int32_t fallback, Call&& body,
                     std::int32_t in_value = -1) {
  // No "Out" line is written here. Each caller writes its own, often with an extra value such as a
  // status byte.
  TraceIn(name, in_value);
  if (timing) TraceTiming(name);
  // The body runs only when call is true, so the lambda is never invoked with an empty entry;
  // otherwise the fallback is returned untraced.
  const std::int32_t result = call ? body() : fallback;
  if (timing) TraceTiming(name);
  return result;
}

// An alternative-interface call: 0 from the library is success (1 here); an
// unbound entry answers 0.
template <typename Fn, typename... Args>
std::int32_t CvCall(const char* name, Fn fn, Args... args) {
  TraceIn(name);
  // Maps the library's codes to this driver's: 0 becomes 1, and any other value, e.g. 5, becomes
  // 0. An empty entry is not called and gives 0.
  const std::int32_t result = fn != nullptr && fn(args...) == 0 ? 1 : 0;
  TraceOut(name, result);
  return result;
}

}  // namespace

std::int32_t InitializeDriver() {
  EngineBindingState& e = Engine();
  // The alternative form is used only when that interface is bound and this entry exists;
  // otherwise the plain entry is tried. Neither path is gated on ScannerReady, since the scanner
  // is not initialised yet.
  if (e.CvInterface != 0 && e.Cv.CVInitializeDriver != nullptr) {
    return CvCall("CVInitializeDriver", e.Cv.CVInitializeDriver, e.CvSessionId);
  }
  const auto fn = Entries().InitializeDriver;
  // A missing plain entry answers 1, so an engine without this export still counts as started.
  const std::int32_t result = Wrapped("InitializeDriver", true, fn != nullptr, 1, [&] { return fn(); });
  TraceOut("InitializeDriver", result);
  return result;
}

std::int32_t InitializeScanner() {
  EngineBindingState& e = Engine();
  if (e.CvInterface != 0 && e.Cv.CVInitializeDevice != nullptr) {
    const std::int32_t result = CvCall("CVInitializeDevice", e.Cv.CVInitializeDevice, e.CvSessionId, 0u, Device());
    // ScannerReady takes the mapped result, 1 or 0, directly; every later Ready check depends on
    // it.
    e.ScannerReady = static_cast<std::uint32_t>(result);
    return result;
  }
  const auto fn = Entries().InitializeScanner;
  // A missing entry answers 0 here, which leaves ScannerReady at 0, so all calls gated by Ready
  // fall back.
  const std::int32_t result = Wrapped("InitializeScanner", false, fn != nullptr, 0, [&] { return fn(); });
  // Any nonzero engine result, e.g. 3, is stored as 1.
  e.ScannerReady = static_cast<std::uint32_t>(result != 0);
  TraceOut("InitializeScanner", result);
  return result;
}

std::int32_t TerminateDriver() {
  EngineBindingState& e = Engine();
  if (e.CvInterface != 0) {
    TraceIn("CVTerminateDevice");
    // The device is ended before the driver. Each call is skipped if its entry is absent and its
    // result is ignored, so this path always answers 1.
    if (e.Cv.CVTerminateDevice != nullptr) e.Cv.CVTerminateDevice(e.CvSessionId, Device());
    if (e.Cv.CVTerminateDriver != nullptr) e.Cv.CVTerminateDriver(e.CvSessionId);
    e.ScannerReady = 0;
    TraceOut("CVTerminateDriver", 1);
    return 1;
  }
  const auto fn = Entries().TerminateDriver;
  const std::int32_t result = Wrapped("TerminateDriver", true, fn != nullptr, 1, [&] { return fn(); });
  // Cleared whatever the result, so no gated call reaches the engine after termination.
  e.ScannerReady = 0;
  TraceOut("TerminateDriver", result);
  return result;
}

std::int32_t GetScannerAbility(pw5150::ScannerAbility* ability) {
  const auto fn = Entries().GetScannerAbility;
  // When skipped, *ability is left as the caller filled it and the answer is 1.
  const std::int32_t result = Wrapped("GetScannerAbility", true, Ready(reinterpret_cast<const void*>(fn)), 1,
                                      [&] { return fn(ability); });
  TraceOut("GetScannerAbility", 1);
  return result;
}

std::int32_t GetScannerStatus(std::uint8_t* status) {
  const auto fn = Entries().GetScannerStatus;
  std::uint8_t a = 0, b = 0, c = 0;
  // Only the fourth output reaches the caller; the first three land in locals and are dropped.
  const std::int32_t result = Wrapped("GetScannerStatus", true, Ready(reinterpret_cast<const void*>(fn)), 1,
                                      [&] { return fn(&a, &b, &c, status); });
  TraceOut("GetScannerStatus", result, *status);
  return result;
}

std::int32_t GetScannerStatusEx(std::uint32_t* error) {
  PlainEntries& p = Entries();
  TraceIn("GetScannerStatusEx");
  TraceTiming("GetScannerStatusEx");
  std::int32_t result = 1;
  std::uint8_t a = 0, b = 0, c = 0;
  // Not gated on ScannerReady. The extended entry is preferred; otherwise the plain status byte is
  // widened into *error, so 0x12 becomes 0x00000012.
  if (p.GetScannerStatusEx != nullptr) {
    result = p.GetScannerStatusEx(&a, &b, &c, error);
  } else if (p.GetScannerStatus != nullptr) {
    std::uint8_t status = 0;
    result = p.GetScannerStatus(&a, &b, &c, &status);
    *error = status;
  }
  TraceTiming("GetScannerStatusEx");
  TraceOut("GetScannerStatusEx", result, static_cast<std::int32_t>(*error));
  return result;
}

std::int32_t GetADFStatus(std::uint8_t* paper) {
  EngineBindingState& e = Engine();
  if (e.CvInterface != 0) {
    TraceIn("CVSensorStatus");
    std::int32_t result = 0;
    *paper = 0;
    if (e.Cv.CVSensorStatus != nullptr && e.ScannerReady != 0) {
      std::uint8_t status = 0;
      // The status byte is not passed back, and only *paper reaches the caller. A library result
      // of 0 maps to 1.
      result = e.Cv.CVSensorStatus(e.CvSessionId, Device(), &status, paper, 0) == 0 ? 1 : 0;
    }
    TraceOut("GetADFStatus", result, *paper);
    return result;
  }
  const auto fn = Entries().GetADFStatus;
  // In simulation the engine is not asked: paper reads 1 and the answer is 1. With the entry
  // missing or the scanner not ready, paper reads 0 and the answer is still 1.
  const bool simulate = State().Simulate != 0;
  if (!Ready(reinterpret_cast<const void*>(fn)) || simulate) *paper = simulate ? 1 : 0;
  const std::int32_t result = Wrapped("GetADFStatus", true, Ready(reinterpret_cast<const void*>(fn)) && !simulate,
                                      1, [&] { return fn(paper); });
  TraceOut("GetADFStatus", result, *paper);
  return result;
}

std::int32_t GetLightStatus(std::uint8_t* lamp) {
  const auto fn = Entries().GetLightStatus;
  const std::int32_t result =
      Wrapped("GetLightStatus", true, Ready(reinterpret_cast<const void*>(fn)), 1, [&] { return fn(lamp); });
  TraceOut("GetLightStatus", result, *lamp);
  return result;
}

std::int32_t LampOn() {
  const auto fn = Entries().LampOn;
  const std::int32_t result = Wrapped("LampOn", true, Ready(reinterpret_cast<const void*>(fn)), 1, [&] { return fn(); });
  TraceOut("LampOn", result);
  return result;
}

std::int32_t SetPowerSaveTime(std::uint16_t minutes) {
  const auto fn = Entries().SetPowerSaveTime;
  const std::int32_t result = Wrapped("SetPowerSaveTime", true, Ready(reinterpret_cast<const void*>(fn)), 1,
                                      [&] { return fn(minutes); }, minutes);
  TraceOut("SetPowerSaveTime", result, minutes);
  return result;
}

std::int32_t ReadNVMData(pw5150::NVMData* nvm) {
  EngineBindingState& e = Engine();
  const auto fn = e.Entries.ReadNVMData;
  // Cleared before the call, so a failed or skipped read leaves it at 0.
  e.NvmValid = 0;
  const std::int32_t result =
      Wrapped("ReadNVMData", true, Ready(reinterpret_cast<const void*>(fn)), 1, [&] { return fn(nvm); });
  // WriteNVMData calls the engine only while this is set, so a write needs a successful read
  // first.
  e.NvmValid = static_cast<std::uint32_t>(result != 0);
  TraceOut("ReadNVMData", result);
  TraceNvmFields(*nvm);
  return result;
}

std::int32_t WriteNVMData(const pw5150::NVMData* nvm) {
  EngineBindingState& e = Engine();
  const auto fn = e.Entries.WriteNVMData;
  // Skipped when no valid read preceded it; the answer is still 1.
  const std::int32_t result = Wrapped("WriteNVMData", true, Ready(reinterpret_cast<const void*>(fn)) && e.NvmValid, 1,
                                      [&] { return fn(nvm); });
  TraceOut("WriteNVMData", 1);
  TraceNvmFields(*nvm);
  // Cleared after every write, so each write needs a fresh ReadNVMData.
  e.NvmValid = 0;
  return result;
}

std::int32_t SetNVRAMValue(const void* data, std::uint32_t size, std::uint16_t tag) {
  const auto fn = Entries().SetNVRAMValue;
  // No timing lines here, and a skipped call answers 0, which callers see as failure.
  const std::int32_t result = Wrapped("SetNVRAMValue", false, Ready(reinterpret_cast<const void*>(fn)), 0,
                                      [&] { return fn(data, size, tag); });
  TraceOut("SetNVRAMValue", result);
  return result;
}

std::int32_t GeneralOperation(std::uint8_t operation, std::uint16_t tag, std::uint32_t data_type, std::uint16_t count,
                              void* data) {
  // With the alternative interface this answers 0 with no trace line.
  if (Engine().CvInterface != 0) return 0;
  const auto fn = Entries().GeneralOperation;
  // Gated only on the entry, not on ScannerReady, so it can run before InitializeScanner; the tag
  // is the "In" value.
  const std::int32_t result = Wrapped("GeneralOperation", false, fn != nullptr, 0,
                                      [&] { return fn(operation, tag, data_type, count, data); }, tag);
  TraceOut("GeneralOperation", result);
  return result;
}

std::int32_t IsCalibrationDataFileExist(std::uint8_t* exists) {
  const auto fn = Entries().IsCalibrationDataFileExist;
  // Also not gated on ScannerReady. A missing entry gives 0 and leaves *exists untouched.
  const std::int32_t result =
      Wrapped("IsCalibrationDataFileExist", false, fn != nullptr, 0, [&] { return fn(exists); });
  TraceOut("IsCalibrationDataFileExist", result, *exists);
  return result;
}

std::int32_t GetPrepareStatus(std::uint8_t* status) {
  const auto fn = Entries().GetPrepareStatus;
  const std::int32_t result = Wrapped("GetPrepareStatus", false, fn != nullptr, 0, [&] { return fn(status); });
  TraceOut("GetPrepareStatus", result, *status);
  return result;
}

std::int32_t ResetCalibrationData(std::uint16_t* passes) {
  const auto fn = Entries().ResetCalibrationData;
  // When skipped, *passes keeps the caller's value and the answer is 1.
  const std::int32_t result = Wrapped("ResetCalibrationData", true, Ready(reinterpret_cast<const void*>(fn)), 1,
                                      [&] { return fn(passes); });
  TraceOut("ResetCalibrationData", result, *passes);
  return result;
}

std::int32_t DoCalibrationData() {
  const auto fn = Entries().DoCalibrationData;
  const std::int32_t result =
      Wrapped("DoCalibrationData", true, Ready(reinterpret_cast<const void*>(fn)), 1, [&] { return fn(); });
  TraceOut("DoCalibrationData", result);
  return result;
}

std::int32_t StartScanJob() {
  EngineBindingState& e = Engine();
  // The alternative form answers through CvCall: 1 only when the library returned 0.
  if (e.CvInterface != 0) return CvCall("CVStartJob", e.Cv.CVStartJob, e.CvSessionId, Device());
  const auto fn = Entries().StartScanJob;
  // The plain form needs only a bound entry; a missing one answers 0.
  const std::int32_t result = Wrapped("StartScanJob", false, fn != nullptr, 0, [&] { return fn(); });
  TraceOut("StartScanJob", result);
  return result;
}

std::int32_t EndScanJob() {
  EngineBindingState& e = Engine();
  if (e.CvInterface != 0) {
    // The page buffer is emptied before the job stops. shrink_to_fit also asks the vector to
    // release its capacity, which clear alone keeps.
    e.CvPageBuffer.clear();
    e.CvPageBuffer.shrink_to_fit();
    return CvCall("CVStopJob", e.Cv.CVStopJob, e.CvSessionId, Device());
  }
  const auto fn = Entries().EndScanJob;
  const std::int32_t result = Wrapped("EndScanJob", false, fn != nullptr, 0, [&] { return fn(); });
  TraceOut("EndScanJob", result);
  return result;
}

std::int32_t SwitchStrip(std::uint16_t color) {
  const auto fn = Entries().SwitchStrip;
  // Runs only when bit 0x100 of DriverFunctionSupport2 is set: 0x180 passes, while 0x080 skips the
  // call with answer 1.
  const bool supported = (State().Ability.DriverFunctionSupport2 & 0x100) != 0;
  const std::int32_t result = Wrapped("SwitchStrip", true, Ready(reinterpret_cast<const void*>(fn)) && supported, 1,
                                      [&] { return fn(color); }, color);
  TraceOut("SwitchStrip", result);
  return result;
}

std::int32_t SetScanParameter(const pw5150::ScanParameter* parameter) {
  const auto fn = Entries().SetScanParameter;
  const std::int32_t result = Wrapped("SetScanParameter", true, Ready(reinterpret_cast<const void*>(fn)), 1,
                                      [&] { return fn(parameter); });
  TraceOut("SetScanParameter", result);
  TraceScanParameterFields(*parameter);
  return result;
}

std::int32_t TuneScanLength(std::uint16_t direction, std::uint16_t lines, std::uint8_t portion) {
  const auto fn = Entries().TuneScanLength;
  // Needs bit 0x80 and the plain interface: 0x180 passes, while 0x100 alone, or any value with
  // CvInterface set, skips the call with answer 1.
  const bool supported = (State().Ability.DriverFunctionSupport2 & 0x80) != 0 && Engine().CvInterface == 0;
  const std::int32_t result = Wrapped("TuneScanLength", true, Ready(reinterpret_cast<const void*>(fn)) && supported,
                                      1, [&] { return fn(direction, lines, portion); }, lines);
  // The direction gets its own line because the "In" value already shows the line count.
  TraceNumber(1, kFieldLabel, 1, "wDirection", direction);
  TraceOut("TuneScanLength", result);
  return result;
}

std::int32_t SetGammaTable(const std::uint8_t* table, std::uint8_t channel, std::uint16_t size) {
  EngineBindingState& e = Engine();
  std::int32_t result = 1;
  // On this path size is not passed on; fixed arguments take its place. An empty entry answers 1
  // without a trace line.
  if (e.CvInterface != 0) {
    // An unbound entry changes nothing and is no failure.
    result = e.Cv.CVSetGamma == nullptr
                 ? 1
                 : CvCall("CVSetGamma", e.Cv.CVSetGamma, e.CvSessionId, Device(), table, 256u, 8u,
                          static_cast<std::uint32_t>(channel), 0u);
  } else {
    const auto fn = Entries().SetGammaTable;
    // This engine's export takes the table, the channel and one unused argument.
    result = Wrapped("SetGammaTable", true, Ready(reinterpret_cast<const void*>(fn)), 1,
                     [&] { return fn(table, channel, size); });
    TraceOut("SetGammaTable", result);
  }
  // Traced only for channel 1, on either path. TraceGammaTable reads 256 bytes, so the table must
  // hold at least that many.
  if (channel == 1) TraceGammaTable(table);
  return result;
}

std::int32_t StartScan() {
  const auto fn = Entries().StartScan;
  const std::int32_t result =
      Wrapped("StartScan", true, Ready(reinterpret_cast<const void*>(fn)), 1, [&] { return fn(); });
  TraceOut("StartScan", result);
  return result;
}

std::int32_t ReadScan(std::uint8_t* buffer, std::uint32_t count) {
  const auto fn = Entries().ReadScan;
  const std::int32_t in = static_cast<std::int32_t>(count);
  // The first argument is always null; only the buffer and count are supplied.
  const std::int32_t result = Wrapped("ReadScan", true, Ready(reinterpret_cast<const void*>(fn)), 1,
                                      [&] { return fn(nullptr, buffer, count); }, in);
  // The trace shows the count asked for, not the bytes delivered.
  TraceOut("ReadScan", result, in);
  return result;
}

std::int32_t StopScan() {
  EngineBindingState& e = Engine();
  // With nothing pending there is no call and the answer is 1, so an extra StopScan does not reach
  // the engine.
  if (e.StopScanPending == 0) return 1;
  if (e.CvInterface != 0) {
    const std::int32_t result =
        e.Cv.CVStopScan == nullptr ? 1 : CvCall("CVStopScan", e.Cv.CVStopScan, e.CvSessionId, Device(), 0u);
    // The alternative form clears the pending count whatever the result.
    e.StopScanPending = 0;
    return result;
  }
  const auto fn = e.Entries.StopScan;
  const bool ready = Ready(reinterpret_cast<const void*>(fn));
  const std::int32_t result = Wrapped("StopScan", true, ready, 1, [&] { return fn(); });
  // The count drops only when the engine was actually called. For example, 2 becomes 1, so one
  // more StopScan still reaches the engine; a value below zero is reset to 0.
  if (ready && --e.StopScanPending < 0) e.StopScanPending = 0;
  TraceOut("StopScan", result);
  return result;
}

void DoCancel() {
  const auto fn = Entries().DoCancel;
  // The engine's DoCancel returns nothing. The lambda returns 0 to fit Wrapped's int32 shape, and
  // the result is dropped.
  Wrapped("DoCancel", true, Ready(reinterpret_cast<const void*>(fn)), 0, [&] {
    fn();
    return 0;
  });
  TraceOut("DoCancel", 0);
}

std::int32_t PassThroughCmd(pw5150::PassThroughCommand* command) {
  const auto fn = Entries().PassThroughCmd;
  // Traced both before and after the call, so the log shows the command sent and any fields the
  // engine wrote back.
  TracePassThroughFields(*command);
  const std::int32_t result =
      Wrapped("PassThroughCmd", true, Ready(reinterpret_cast<const void*>(fn)), 1, [&] { return fn(command); });
  TraceOut("PassThroughCmd", result);
  TracePassThroughFields(*command);
  return result;
}

}  // namespace pw::isis::eng
