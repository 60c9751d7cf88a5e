// A test that fails on purpose while its calibration worker runs: built only into the program that failed_test_program_test.cpp runs, ahead of the calibration tests.
#include <gtest/gtest.h>

#include "lld/control_codes.h"
#include "scanner_fixture.h"

namespace pw::lld::testing {
namespace {

class FailsOnPurpose : public ScannerFixture {};

// A failure mid-test returns before the test's own Close: the handle is still
// open and its worker still inside the engine when the test ends.
TEST_F(FailsOnPurpose, MidCalibration) {
  StartScanner("LLDFAIL1");
  void* handle = Open();
  ASSERT_EQ(Lock(handle), 0u);
  // Either answer leaves a worker running: one that signalled in time, or one
  // that starts late (0x8009).
  const ControlAnswer started = Control(handle, LLD_CC_START_CALIBRATION);
  ASSERT_TRUE(started.ok || started.code == 0x8009u) << started.code;
  FAIL() << "on purpose, with the handle open and its calibration worker running";
  Close(handle);
}

}  // namespace
}  // namespace pw::lld::testing
