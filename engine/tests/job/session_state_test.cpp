// What one driver session leaves to the next: no access lock after a restarted calibration, no filter or imprint.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "pw5150/pw5150.h"
#include "devices/engine_devices.h"
#include "scan/scan_job_state.h"
#include "pw5150/status.h"
#include "support/sim_engine_fixture.h"
#include "transport/io_object.h"

namespace pw::engine {
namespace {

using SessionState = testing::SimEngineTest;

// GetLastStatusCode until the device calibration has finished; its last code.
std::int32_t PollCalibration() {
  std::int32_t code = pw5150::kCodeStillCalibrating;
  for (int poll = 0; poll < 50 && (code == pw5150::kCodeStillCalibrating || code == pw5150::kCodeStillWarmingUp);
       ++poll) {
    EXPECT_EQ(GetLastStatusCode(0, &code), 1);
  }
  return code;
}

TEST_F(SessionState, CalibrationRestartedWhileRunningGivesTheLockBack) {
  OpenScanner();
  std::uint16_t passes = 0;
  ASSERT_EQ(ResetCalibrationData(&passes), 1);
  ASSERT_EQ(DoCalibrationData(), 0);
  std::int32_t code = 0;
  ASSERT_EQ(GetLastStatusCode(0, &code), 1);
  ASSERT_EQ(code, pw5150::kCodeStillCalibrating);
  ASSERT_TRUE(CurrentTransport()->lock_held());  // the device calibrates: nobody else talks to it

  // The caller starts over while the device still calibrates.
  ASSERT_EQ(ResetCalibrationData(&passes), 1);
  ASSERT_EQ(DoCalibrationData(), 0);
  EXPECT_EQ(PollCalibration(), 0);
  EXPECT_EQ(DoCalibrationData(), 1);
  EXPECT_FALSE(CurrentTransport()->lock_held());
}

TEST_F(SessionState, NewSessionHasNoFilterOrImprint) {
  OpenScanner();
  std::array<std::int8_t, 24> coefficients{};
  coefficients.fill(3);
  ASSERT_EQ(Send2DConvolutionFilter(1, coefficients.data()), 1);
  ASSERT_EQ(Job().features.ConvolutionFilter[0], 1);
  Job().features.imprinter.ImprinterFlags[0] = 1;
  Job().features.imprinter.text_block.assign(8, 'A');

  ASSERT_EQ(TerminateDriver(), 1);
  OpenScanner();
  EXPECT_EQ(Job().features.ConvolutionFilter, (std::array<std::uint8_t, kConvolutionFilterSize>{}));
  EXPECT_EQ(Job().features.imprinter.ImprinterFlags[0], 0);
  EXPECT_TRUE(Job().features.imprinter.text_block.empty());
}

}  // namespace
}  // namespace pw::engine
