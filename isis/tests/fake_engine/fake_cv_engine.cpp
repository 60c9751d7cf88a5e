// A fake engine library with the alternative "CV" export set, which the real engine never offers.
#include <cstring>
#include <vector>

#include "fake_engine/fake_engine_control.h"
#include "platform/export.h"

using pw::isis::testing::FakeEngineControl;

namespace {
// The control lives in a function-local static, one per library, and tests reach it through the
// FakeEngine export.
FakeEngineControl& C() {
  static FakeEngineControl control;
  return control;
}
// The extra word sits directly after the record, so a reader that goes past the record's end finds
// it.
struct AbilityBlock {
  pw::isis::CvAbilityRecord record;
  std::uint32_t extra;
};
// The block is static, so the pointer handed out stays valid after the call returns.
AbilityBlock& Block() {
  static AbilityBlock block;
  return block;
}
}  // namespace

PW_EXPORT FakeEngineControl* FakeEngine() { return &C(); }

// The session is stored so that a test can compare it with the id the driver keeps.
PW_EXPORT std::int32_t PW_STDCALL CVInitializeDriver(std::uint32_t session) {
  C().cv_session = session;
  return 0;
}
PW_EXPORT std::int32_t PW_STDCALL CVTerminateDriver(std::uint32_t) {
  ++C().terminate_calls;
  return 0;
}
PW_EXPORT std::int32_t PW_STDCALL CVInitializeDevice(std::uint32_t, std::uint32_t, const char*) {
  ++C().initialize_scanner_calls;
  // A test chooses the device result through cv_device_result.
  return C().cv_device_result;
}
PW_EXPORT std::int32_t PW_STDCALL CVTerminateDevice(std::uint32_t, const char*) { return 0; }
PW_EXPORT std::int32_t PW_STDCALL CVGetDeviceAbility(std::uint32_t, const char*, const void** ability) {
  // The record is copied at each call, so a test's changes made before Load are what the driver
  // sees.
  Block().record = C().cv_ability;
  Block().extra = C().cv_ability_extra;
  *ability = &Block();
  return 0;
}
PW_EXPORT std::int32_t PW_STDCALL CVSensorStatus(std::uint32_t, const char*, std::uint8_t* status,
                                                 std::uint8_t* paper, std::uint32_t) {
  *status = 0;
  *paper = 1;
  return 0;
}
PW_EXPORT std::int32_t PW_STDCALL CVSetParameter(const pw::isis::DeviceParameter* parameter) {
  // The page size is bytes per line times lines, e.g. 8 x 8 = 64.
  C().cv_page_bytes = parameter->BytesPerLine * parameter->LineNum;
  return 0;
}
PW_EXPORT std::int32_t PW_STDCALL CVSetGamma(std::uint32_t, const char*, const std::uint8_t*, std::uint32_t,
                                             std::uint32_t, std::uint32_t, std::uint32_t) {
  return 0;
}
PW_EXPORT std::int32_t PW_STDCALL CVStartJob(std::uint32_t, const char*) { return 0; }
PW_EXPORT std::int32_t PW_STDCALL CVStopJob(std::uint32_t, const char*) { return 0; }
// Delivers the page (byte i is i mod 256) in two blocks at once, as a library's thread would.
PW_EXPORT std::int32_t PW_STDCALL CVStartScan(std::uint32_t, const char*, pw::isis::CvImageCallbackFn callback,
                                              std::uint32_t) {
  static std::vector<std::uint8_t> page;
  page.resize(C().cv_page_bytes);
  for (std::size_t i = 0; i < page.size(); ++i) page[i] = static_cast<std::uint8_t>(i);
  // The first block is 5/8 of the page: 40 of 64 bytes, leaving 24 for the second call.
  const auto first = static_cast<std::uint32_t>(page.size() * 5 / 8);
  callback(0, 0, page.data(), first, 0, 0, 0);
  callback(0, 0, page.data() + first, static_cast<std::uint32_t>(page.size()) - first, 0, 0, 0);
  return 0;
}
PW_EXPORT std::int32_t PW_STDCALL CVStopScan(std::uint32_t, const char*, std::uint32_t) { return 0; }
