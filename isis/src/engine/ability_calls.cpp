// The ability wrapper: the engine's extended record (or the alternative interface's), with simulation defaults for an empty model.
#include <algorithm>
#include <cstring>

#include "engine/call_trace.h"
#include "engine/engine_calls.h"
#include "engine/record_trace.h"
#include "state/driver_state.h"

namespace pw::isis::eng {
namespace {

// Zero-fills the field, then copies at most N bytes of text, so text that fills the field is left
// without a terminator.
template <std::size_t N>
void CopyText(char (&field)[N], const char* text) {
  std::memset(field, 0, N);
  std::memcpy(field, text, std::min(std::strlen(text), N));
}

// Fills a record with fixed values for a 300 dpi device; used when the engine reports no model
// name.
void FillSimulationDefaults(pw5150::ScannerAbilityEx& a) {
  CopyText(a.Model, "Test Sample");
  CopyText(a.FirmwareVersion, "9.99");
  CopyText(a.PortType, "None");
  CopyText(a.PortAddress, "None");
  a.ScannerCapability = 0;
  a.DriverFunctionSupport = 0;
  a.FlatbedMaxWidth = 2550;
  a.FlatbedMaxLength = 3508;
  a.ADFMaxWidth = 2550;
  a.ADFMaxLength = 4200;
  a.OpticalRes = a.MaxGrayXRes = a.MaxGrayYRes = a.MaxColorXRes = a.MaxColorYRes = 300;
  a.ImageType = 160;
  a.ScanMethod = 68;
  a.HalftoneNum = 4;
  a.LineartPixelBound = 32;
  a.GrayPixelBound = 8;
  a.ColorPixelBound = 8;
  a.HalftonePixelBound = 32;
  a.ErrorDiffusionPixelBound = 32;
  a.Gray4bitsPixelBound = 32;
  a.TransparencyMaxWidth = 2550;
  a.TransparencyMaxLength = 3508;
  a.ChannelsPerPixel = 192;
  a.BitsPerChannel = 210;
}

// Answers 1 only when the library returns 0 and a record; the 32-bit value after the 220-byte
// record is copied into CvAbilityExtra.
std::int32_t ReadCvAbility() {
  DriverState& state = State();
  EngineBindingState& e = state.Engine;
  TraceIn("CVGetDeviceAbility");
  const void* record = nullptr;
  const std::int32_t answer = e.Cv.CVGetDeviceAbility(e.CvSessionId, e.CvDeviceName.c_str(), &record);
  const std::int32_t result = answer == 0 && record != nullptr ? 1 : 0;
  if (result != 0) {
    std::memcpy(&state.CvAbility, record, sizeof state.CvAbility);
    std::memcpy(&state.CvAbilityExtra, static_cast<const std::uint8_t*>(record) + sizeof state.CvAbility,
                sizeof state.CvAbilityExtra);
    CvAbilityRecord& a = state.CvAbility;
    // An empty model name becomes the simulation name, so the model check and ModelKey see a name.
    if (a.ModelName[0] == '\0') CopyText(a.ModelName, "Test Sample");
    TraceCvAbilityFields(a);
    // Sizes in another base resolution are rescaled to 300 dpi; e.g. BaseRes 600 and ADFMaxLength
    // 8400 give 4200. A zero BaseRes is left unscaled.
    if (a.BaseRes != 0 && a.BaseRes != 300) {
      const auto scale = [&](auto& v) { v = static_cast<std::remove_reference_t<decltype(v)>>(v * 300u / a.BaseRes); };
      scale(a.FlatbedMaxWidth);
      scale(a.FlatbedMaxLength);
      scale(a.ADFMaxWidth);
      scale(a.ADFMaxLength);
      scale(a.TransparencyMaxWidth);
      scale(a.TransparencyMaxLength);
      scale(a.LongPageLength);
      a.BaseRes = 300;
    }
  }
  TraceOut("CVGetDeviceAbility", result);
  return result;
}

}  // namespace

std::int32_t GetScannerAbilityEx(pw5150::ScannerAbilityEx* out) {
  DriverState& state = State();
  EngineBindingState& e = state.Engine;
  std::memset(out, 0, sizeof *out);
  // With the alternative interface bound, out stays zeroed and only State().CvAbility is filled.
  if (e.CvInterface != 0 && e.Cv.CVGetDeviceAbility != nullptr) return ReadCvAbility();

  pw5150::ScannerAbility basic{};
  basic.Constant1 = 0;
  std::int32_t result = GetScannerAbility(&basic);
  pw5150::ScannerAbilityEx& copy = state.Ability;
  // The extended call needs Constant1 set by the basic call, the entry present and a ready or
  // simulated scanner; otherwise result is 1 and state.Ability keeps its earlier contents.
  if (basic.Constant1 != 0 && e.Entries.GetScannerAbilityEx != nullptr &&
      (e.ScannerReady != 0 || state.Simulate != 0)) {
    TraceIn("GetScannerAbilityEx");
    TraceTiming("GetScannerAbilityEx");
    result = e.Entries.GetScannerAbilityEx(&copy);
    TraceTiming("GetScannerAbilityEx");
    // Missing transparency sizes take the flatbed maxima from the basic record.
    if (copy.TransparencyMaxWidth == 0 || copy.TransparencyMaxLength == 0) {
      copy.TransparencyMaxWidth = basic.FlatbedMaxWidth;
      copy.TransparencyMaxLength = basic.FlatbedMaxLength;
    }
    // Marks the copy as the extended record.
    std::uint8_t* raw = reinterpret_cast<std::uint8_t*>(&copy);
    raw[76] |= 1;
  } else {
    result = 1;
  }
  if (copy.Model[0] == '\0') FillSimulationDefaults(copy);
  // DriverFunctionSupport2 bit 0x20 is dropped when the engine has no DoCalibrationData entry.
  if ((copy.DriverFunctionSupport2 & 0x20) != 0 && e.Entries.DoCalibrationData == nullptr) {
    TraceLine(1, kFieldLabel, 1, "Disable kDoCalibrationData");
    copy.DriverFunctionSupport2 &= ~0x20u;
  }
  // out gets a copy of state.Ability, which the driver keeps for itself.
  std::memcpy(out, &copy, sizeof copy);
  TraceOut("GetScannerAbilityEx", result);
  TraceAbilityFields(copy);
  return result;
}

}  // namespace pw::isis::eng
