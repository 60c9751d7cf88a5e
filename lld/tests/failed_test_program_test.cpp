// A test that fails mid-calibration leaves nothing behind for the next test in its program: run whole, that test alone fails and the program ends by itself.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "testing/child_process.h"

namespace {

TEST(AFailedTest, LeavesNothingBehindForTheNextTestInItsProgram) {
  const std::string report = std::string(std::getenv("PW5150_ROOT")) + "/report.xml";
  // Unshuffled, the failure runs first (its file is linked first), then two
  // calibration tests, each of which opens the device afresh.
  auto program = pw::testing::ChildProcess::Spawn(
      pw::testing::BuildOutput("lld/tests/lld_failed_test_program"),
      {"--gtest_filter=FailsOnPurpose.MidCalibration:ScannerDeviceTest.CalibrationRunsThroughItsStates:"
       "ScannerDeviceTest.CloseDuringCalibrationWaitsForTheWorker",
       "--gtest_output=xml:" + report});
  const std::optional<int> status = program.Wait(std::chrono::minutes(4));
  ASSERT_TRUE(status) << "the program has not ended after four minutes";
  // GoogleTest's status when a test failed; a crash (the sanitizers abort)
  // reads as 128 + its signal.
  EXPECT_EQ(*status, 1);

  // Written only when the program got to the end of its tests.
  std::ifstream file(report);
  ASSERT_TRUE(file) << "no report: the program ended before its tests did";
  const std::string text{std::istreambuf_iterator<char>(file), {}};
  EXPECT_NE(text.find(R"(<testsuites tests="3" failures="1" )"), std::string::npos) << text;
  const std::string failed_first = R"(<testsuite name="FailsOnPurpose" tests="1" failures="1")";
  const std::size_t first = text.find("<testsuite ");
  ASSERT_NE(first, std::string::npos) << text;
  EXPECT_EQ(text.substr(first, failed_first.size()), failed_first) << text;
}

}  // namespace
