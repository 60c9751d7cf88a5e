// A fake engine library with the plain export set, for what the real engine never answers: chosen ability records, model names, failing calls.
#include <cstring>

#include "fake_engine/fake_engine_control.h"
#include "platform/export.h"

using pw::isis::testing::FakeEngineControl;

namespace {
// The control lives in a function-local static, and tests reach it through the FakeEngine export.
FakeEngineControl& C() {
  static FakeEngineControl control;
  return control;
}
// The error is kept for GetScannerStatusEx to report, and 0 is returned, which is this set's
// failure value.
int Fail(std::uint32_t error) {
  C().last_error = error;
  return 0;
}
}  // namespace

PW_EXPORT FakeEngineControl* FakeEngine() { return &C(); }

PW_EXPORT int PW_STDCALL InitializeDriver() { return C().initialize_driver_result; }
PW_EXPORT int PW_STDCALL InitializeScanner() {
  ++C().initialize_scanner_calls;
  // The counter runs down: with 2, the first two calls fail and the third succeeds.
  if (C().scanner_failures > 0) {
    --C().scanner_failures;
    return Fail(C().scanner_error);
  }
  return 1;
}
PW_EXPORT int PW_STDCALL TerminateDriver() {
  ++C().terminate_calls;
  return 1;
}
PW_EXPORT int PW_STDCALL GetScannerAbility(pw5150::ScannerAbility* a) {
  // Fixed answers that the control cannot change.
  std::memset(a, 0, sizeof *a);
  a->Constant1 = 1;
  a->FlatbedMaxWidth = 2400;
  a->FlatbedMaxLength = 3000;
  return 1;
}
PW_EXPORT int PW_STDCALL GetScannerAbilityEx(pw5150::ScannerAbilityEx* a) {
  *a = C().ability;
  // A test chooses both the record and the result.
  return C().ability_result;
}
PW_EXPORT int PW_STDCALL GetScannerStatusEx(void*, void*, void*, std::uint32_t* error) {
  *error = C().last_error;
  return 1;
}
PW_EXPORT int PW_STDCALL GetLightStatus(std::uint8_t* lamp) {
  ++C().light_status_calls;
  *lamp = C().lamp;
  return 1;
}
PW_EXPORT int PW_STDCALL LampOn() {
  ++C().lamp_on_calls;
  return 1;
}
PW_EXPORT int PW_STDCALL SetPowerSaveTime(std::uint16_t minutes) {
  C().power_save_minutes = minutes;
  return 1;
}
PW_EXPORT int PW_STDCALL ReadNVMData(pw5150::NVMData* nvm) {
  *nvm = C().nvm;
  return 1;
}
PW_EXPORT int PW_STDCALL WriteNVMData(const pw5150::NVMData* nvm) {
  ++C().write_nvm_calls;
  C().nvm = *nvm;
  return 1;
}
PW_EXPORT int PW_STDCALL SetNVRAMValue(const void* data, std::uint32_t size, std::uint32_t tag) {
  ++C().set_nvram_calls;
  C().set_nvram_tag = tag;
  // The date is copied only when the call succeeds, the tag is 7 and the size is 6; with a result
  // of 0 nothing is stored, so the driver has to fall back to WriteNVMData.
  if (C().set_nvram_result != 0 && tag == 7 && size == 6) std::memcpy(&C().nvm.FirstScanMonth, data, 6);
  return C().set_nvram_result;
}
PW_EXPORT int PW_STDCALL GeneralOperation(std::uint8_t, std::uint16_t tag, std::uint32_t, std::uint16_t, void* data) {
  ++C().general_reads;
  // Only tags 21 and 11 are answered; for any other tag the data is left untouched.
  if (tag == 21) *static_cast<std::uint8_t*>(data) = C().adf_alignment;
  if (tag == 11) std::memcpy(data, &C().hard_length, 4);
  return 1;
}
PW_EXPORT int PW_STDCALL IsCalibrationDataFileExist(std::uint8_t* exists) {
  *exists = C().calibrated;
  return 1;
}
PW_EXPORT int PW_STDCALL StartScanJob() {
  C().Log("StartScanJob");
  return 1;
}
PW_EXPORT int PW_STDCALL EndScanJob() {
  C().Log("EndScanJob");
  return 1;
}
PW_EXPORT int PW_STDCALL StopScan() {
  C().Log("StopScan");
  ++C().stop_scan_calls;
  return 1;
}

// The page exports: what the driver sends is recorded, and each can be made to fail.
PW_EXPORT int PW_STDCALL GetADFStatus(std::uint8_t* paper) {
  C().Log("GetADFStatus");
  *paper = C().paper;
  return 1;
}
PW_EXPORT int PW_STDCALL SwitchStrip(std::uint16_t) {
  C().Log("SwitchStrip");
  return 1;
}
PW_EXPORT int PW_STDCALL SetScanParameter(const pw5150::ScanParameter* parameter) {
  C().Log("SetScanParameter");
  // The record is kept even when the call is made to fail.
  C().parameter = *parameter;
  if (C().set_parameter_failures > 0) {
    --C().set_parameter_failures;
    return Fail(C().set_parameter_error);
  }
  return 1;
}
PW_EXPORT int PW_STDCALL TuneScanLength(std::uint16_t, std::uint16_t, std::uint8_t) {
  C().Log("TuneScanLength");
  return 1;
}
PW_EXPORT int PW_STDCALL SetGammaTable(const std::uint8_t*, std::uint8_t channel, int) {
  C().Log("SetGammaTable");
  // Only the first eight channels are recorded, but the call count keeps rising.
  if (C().gamma_calls < 8) C().gamma_channels[C().gamma_calls] = channel;
  ++C().gamma_calls;
  return 1;
}
PW_EXPORT int PW_STDCALL StartScan() {
  C().Log("StartScan");
  if (C().start_scan_failures > 0) {
    --C().start_scan_failures;
    return Fail(C().start_scan_error);
  }
  return 1;
}
PW_EXPORT int PW_STDCALL ReadScan(void*, std::uint8_t* buffer, std::uint32_t count) {
  // The count is taken before the increment: with reads_before_failure at 2, calls 0 and 1 succeed
  // and every later call fails with 2005.
  const std::uint32_t call = C().read_calls++;
  if (C().reads_before_failure >= 0 && call >= static_cast<std::uint32_t>(C().reads_before_failure)) {
    return Fail(2005);
  }
  // Fills byte i with i mod 256.
  for (std::uint32_t i = 0; i < count; ++i) buffer[i] = static_cast<std::uint8_t>(i);
  return 1;
}
PW_EXPORT int PW_STDCALL DoCancel() {
  C().Log("DoCancel");
  return 1;
}
