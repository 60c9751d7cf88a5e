// The device calibration exports and the caller's sequence with GetLastStatusCode, against the simulated scanner.
#include <gtest/gtest.h>

#include <cstdint>

#include "pw5150/calibration.h"
#include "pw5150/pw5150.h"
#include "pw5150/status.h"
#include "simscanner/command_fault.h"
#include "status/status_pair.h"
#include "support/opened_engine_fixture.h"

namespace pw::engine {
namespace {

using DeviceCalibrationTest = testing::OpenedEngineTest;

std::uint32_t ReportedErrorNumber() {
  std::uint32_t error = 0;
  GetScannerStatusEx(nullptr, nullptr, nullptr, &error);
  return error;
}

// Polls as a caller does; the simulated step is busy for two polls.
std::int32_t PollUntilDone() {
  std::int32_t code = pw5150::kCodeStillCalibrating;
  for (int poll = 0; poll < 10 && code == pw5150::kCodeStillCalibrating; ++poll) {
    EXPECT_EQ(GetLastStatusCode(0, &code), 1);
  }
  return code;
}

TEST_F(DeviceCalibrationTest, SequenceCompletesOnlyThroughTheStatusPoll) {
  std::uint8_t calibrated = 0xEE;
  ASSERT_EQ(IsCalibrationDataFileExist(&calibrated), 1);
  EXPECT_EQ(calibrated, 0);

  std::uint16_t passes = 0;
  const std::uint32_t commands = Commands();
  EXPECT_EQ(ResetCalibrationData(&passes), 1);
  EXPECT_EQ(passes, 1);
  EXPECT_EQ(DoCalibrationData(), 0);
  EXPECT_EQ(LastStatus(), 254u);
  EXPECT_EQ(ReportedErrorNumber(), 3011u);
  // Polling the stored status never starts the device: DoCalibrationData keeps its answer.
  EXPECT_EQ(DoCalibrationData(), 0);
  EXPECT_EQ(Commands(), commands);

  std::int32_t code = 0;
  ASSERT_EQ(GetLastStatusCode(0, &code), 1);
  EXPECT_EQ(code, pw5150::kCodeStillCalibrating);
  EXPECT_EQ(DoCalibrationData(), 0);  // still running
  EXPECT_EQ(PollUntilDone(), 0);
  EXPECT_EQ(DoCalibrationData(), 1);
  EXPECT_EQ(DoCalibrationData(), 1);  // the completion stays
  EXPECT_EQ(ReportedErrorNumber(), 0u);
  EXPECT_TRUE(server().Status().calibrated);
  ASSERT_EQ(IsCalibrationDataFileExist(&calibrated), 1);
  EXPECT_EQ(calibrated, 1);

  // A reset forgets the completion: the next calibration is still to be done.
  EXPECT_EQ(ResetCalibrationData(nullptr), 1);
  EXPECT_EQ(DoCalibrationData(), 0);
  EXPECT_EQ(ReportedErrorNumber(), 3011u);
}

TEST_F(DeviceCalibrationTest, PresenceQueryFailures) {
  EXPECT_EQ(IsCalibrationDataFileExist(nullptr), 0);
  EXPECT_EQ(LastStatus(), 151u);
  EXPECT_EQ(LastError(), 2005u);

  ClearStatusPairs();
  simscanner::CommandFault fault;
  fault.opcode = 0x28;
  fault.data_type = 0xAD;
  fault.sense_key = 4;
  fault.asc = 0x4400;
  server().InjectFault(fault);
  std::uint8_t calibrated = 0;
  EXPECT_EQ(IsCalibrationDataFileExist(&calibrated), 0);
  EXPECT_NE(LastError(), 0u);
  // The lock went back: the next query works.
  EXPECT_EQ(IsCalibrationDataFileExist(&calibrated), 1);
}

TEST(DeviceCalibrationWithoutScanner, ResetAndCheckNeedNoDevice) {
  std::uint16_t passes = 0;
  EXPECT_EQ(ResetCalibrationData(&passes), 1);
  EXPECT_EQ(passes, 1);
  EXPECT_EQ(DoCalibrationData(), 0);
  EXPECT_EQ(LastError(), 3011u);
}

}  // namespace
}  // namespace pw::engine
