// A fake engine library that lacks most exports: the driver's wrappers answer for the missing ones.
#include "fake_engine/fake_engine_control.h"
#include "platform/export.h"

using pw::isis::testing::FakeEngineControl;

namespace {
FakeEngineControl& C() {
  static FakeEngineControl control;
  return control;
}
}  // namespace

PW_EXPORT FakeEngineControl* FakeEngine() { return &C(); }
PW_EXPORT int PW_STDCALL InitializeDriver() { return 1; }
PW_EXPORT int PW_STDCALL GetScannerStatus(std::uint8_t*, std::uint8_t*, std::uint8_t*, std::uint8_t* status) {
  *status = 7;
  return 1;
}
