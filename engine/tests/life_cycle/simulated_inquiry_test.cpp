// What the simulated PW5150's INQUIRY gives the drivers above, field by field, as its SIMULATOR.md lists it.
#include <gtest/gtest.h>

#include <cstdint>

#include "pw5150/pw5150.h"
#include "pw5150/ability.h"
#include "support/sim_engine_fixture.h"

namespace pw::engine {
namespace {

using SimulatedInquiry = testing::SimEngineTest;

TEST_F(SimulatedInquiry, AbilityOffersWhatTheDeviceDoes) {
  OpenScanner();
  pw5150::ScannerAbilityEx r{};
  // The logical ability for index 0 is read from the INQUIRY data that OpenScanner loaded from the
  // simulated device.
  ASSERT_EQ(GetLogicalScannerAbilityEx(&r, 0), 1);
  // Each row pairs a field of the record, masked to the bits that `what` names, with the value
  // expected; the mask leaves the field's other bits free, so only the listed bits are checked.
  struct Field {
    const char* what;
    std::uint32_t value, expected;
  } fields[] = {
      {"colour offered (ImageType 0x20)", r.ImageType & 0x20u, 0x20},
      {"flatbed, feeder, duplex (ScanMethod)", r.ScanMethod & 0xFFu, 0xC4},
      {"three channels, depths checked", r.ChannelsPerPixel, 0x43},
      {"bit depths 1, 8, 16", r.BitsPerChannel, 0x92},
      {"600 dpi optical", r.OpticalRes, 600},
      {"600 dpi colour X", r.MaxColorXRes, 600},
      {"600 dpi grey Y", r.MaxGrayYRes, 600},
      {"separate X and Y resolutions", r.ScannerCapability & 0x04000000u, 0x04000000},
      {"two buttons", r.InquiryByte92, 2},
      {"scan-length tuning", r.DriverFunctionSupport2 & 0x80u, 0x80},
      {"no strip switch", r.DriverFunctionSupport2 & 0x100u, 0},
      {"calibration by DoCalibrationData", r.DriverFunctionSupport2 & 0x20u, 0x20},
      {"calibration data needed when missing", r.ScannerCapability2 & 0x40000000u, 0x40000000},
      {"power-saving and power-off timers", r.ScannerCapability3 & 0xA00u, 0xA00},
      {"no transparency unit", r.ScannerCapability & 0x01u, 0},
  };
  // Every row is checked even after a failure, and the row's text goes with the failure, so a
  // wrong bit is reported by what it means and not only as two numbers.
  for (const Field& f : fields) EXPECT_EQ(f.value, f.expected) << f.what;
}

}  // namespace
}  // namespace pw::engine
