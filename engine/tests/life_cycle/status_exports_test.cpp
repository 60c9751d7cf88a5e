// The status exports, and GetLastStatusCode's warm-up and calibration polls against the simulated scanner.
#include <gtest/gtest.h>

#include <cstdint>

#include "device_session/engine_state.h"
#include "devices/engine_devices.h"
#include "pw5150/pw5150.h"
#include "pw5150/status.h"
#include "simscanner/command_fault.h"
#include "status/status_pair.h"
#include "support/sim_engine_fixture.h"
#include "transport/data_types.h"
#include "transport/io_object.h"

namespace pw::engine::testing {
namespace {

// What the two status exports hand back for one call.
struct Reported {
  std::uint8_t status;
  std::uint32_t error;
};

// Both fields start at marker values, 0xEE and 0xEEEE, so a field that an export leaves unwritten
// cannot pass for an expected 0. Every output pointer but the last is null, and each export must
// still return 1.
Reported Report() {
  Reported r{0xEE, 0xEEEE};
  EXPECT_EQ(GetScannerStatus(nullptr, nullptr, nullptr, &r.status), 1);
  EXPECT_EQ(GetScannerStatusEx(nullptr, nullptr, nullptr, &r.error), 1);
  return r;
}

// The code starts at 0x7777 so that a poll that writes nothing cannot pass for a 0 answer.
std::int32_t Poll() {
  std::int32_t code = 0x7777;
  EXPECT_EQ(GetLastStatusCode(0, &code), 1);
  return code;
}

TEST(StatusExports, LastPairFirstThenTheForwardedOne) {
  struct Case {
    StatusPair last, pending;
    std::uint8_t status;
    std::uint32_t error;
  };
  // The report takes the last pair when it is set and falls back to the pending one. In the third
  // case {103, 2013} wins over the pending {187, 3101}. In the last case the status 0x1BB comes
  // back as 0xBB, because the status export hands back one byte.
  const Case cases[] = {
      {{0, 0}, {0, 0}, 0, 0},
      {{0, 0}, {187, 3101}, 187, 3101},   // a multifeed forwarded by a successful scan
      {{103, 2013}, {187, 3101}, 103, 2013},
      {{0, 0}, {0x1BB, 7}, 0xBB, 7},      // the status byte is the low byte
  };
  for (const Case& c : cases) {
    SetStatusPair(c.last);
    SetPendingPair(c.pending);
    const Reported r = Report();
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.error, c.error);
  }
  // The pairs would otherwise outlive this test, so they are cleared for the tests that follow.
  ClearStatusPairs();
}

TEST(StatusExports, LastStatusCodeReportsOtherErrorsWithoutTheDevice) {
  for (std::uint32_t error : {0u, 2013u, 3101u}) {
    // An error that needs no poll comes back as the code itself; for example, 2013 gives 2013.
    SetErrorStatus(error);
    EXPECT_EQ(Poll(), static_cast<std::int32_t>(error));
  }
  // The polls need a device; without one they answer its absence.
  for (StatusPair pair : {StatusPair{164, 2009}, kPairCalibrationPending}) {
    // Both the warm-up pair and the calibration-pending pair need a device to poll. Without one
    // the poll answers not-connected, and that becomes the last error too.
    SetStatusPair(pair);
    EXPECT_EQ(Poll(), static_cast<std::int32_t>(kPairNotConnected.error));
    EXPECT_EQ(LastError(), kPairNotConnected.error);
  }
  ClearStatusPairs();
}

using StatusPollTest = SimEngineTest;

TEST_F(StatusPollTest, WarmUpCompletesOnlyThroughPolls) {
  OpenScanner();
  const std::uint8_t on = 1;
  ASSERT_TRUE(CurrentTransport()->Send(&on, 1, data_type::kLamp, 0));
  // The lamp warms for two polls. Each of those answers still-warming and keeps the warming error.
  // The third poll finds the lamp ready, answers 0 and clears the error.
  server().ForceLampWarmup(2);
  SetStatusPair({164, pw5150::kErrorWarmingUp});
  EXPECT_EQ(Poll(), pw5150::kCodeStillWarmingUp);
  EXPECT_EQ(Poll(), pw5150::kCodeStillWarmingUp);
  EXPECT_EQ(LastError(), pw5150::kErrorWarmingUp);
  EXPECT_EQ(Poll(), 0);
  EXPECT_EQ(LastError(), 0u);
  EXPECT_FALSE(CurrentTransport()->lock_held());
}

TEST_F(StatusPollTest, FailedLampReadIsTheAnswer) {
  OpenScanner();
  simscanner::CommandFault fault;
  fault.opcode = 0x28;  // READ(10)
  fault.data_type = data_type::kLamp;
  fault.sense_key = 4;
  fault.asc = 0x6000;
  server().InjectFault(fault);
  SetStatusPair({164, pw5150::kErrorWarmingUp});
  // The failed lamp read ends the poll with the injected fault's pair: 2007 as the code and 178 as
  // the status. These are the same numbers the failed INQUIRY gives in the life-cycle test.
  EXPECT_EQ(Poll(), 2007);
  EXPECT_EQ(LastStatus(), 178u);
  EXPECT_FALSE(CurrentTransport()->lock_held());
}

// Unlike warm-up, calibration keeps the transport lock held across polls, from the poll that
// starts it until the step ends.
TEST_F(StatusPollTest, CalibrationStepHoldsTheLockUntilItEnds) {
  OpenScanner();
  SetStatusPair(kPairCalibrationPending);
  const IoObject* io = CurrentTransport();

  std::uint32_t commands = server().Status().commands;
  EXPECT_EQ(Poll(), pw5150::kCodeStillCalibrating);
  EXPECT_EQ(server().Status().commands - commands, 2u);  // the start, then the step status
  EXPECT_TRUE(io->lock_held());
  EXPECT_TRUE(Engine().calibration_started);

  commands = server().Status().commands;
  EXPECT_EQ(Poll(), pw5150::kCodeStillCalibrating);
  EXPECT_EQ(server().Status().commands - commands, 1u);  // the step status only
  EXPECT_TRUE(io->lock_held());

  // The third poll finds the step finished: it releases the lock, marks calibration done and
  // clears the error. A fourth poll then finds no pending pair and answers 0.
  EXPECT_EQ(Poll(), 0);
  EXPECT_FALSE(io->lock_held());
  EXPECT_TRUE(Engine().calibration_done);
  EXPECT_EQ(LastError(), 0u);
  EXPECT_EQ(Poll(), 0);  // nothing pending any more
}

TEST_F(StatusPollTest, FailedCalibrationPollReleasesTheLock) {
  OpenScanner();
  SetStatusPair(kPairCalibrationPending);
  EXPECT_EQ(Poll(), pw5150::kCodeStillCalibrating);
  ASSERT_TRUE(CurrentTransport()->lock_held());
  simscanner::CommandFault fault;
  fault.opcode = 0x28;
  fault.data_type = data_type::kCalibrationStepStatus;
  fault.sense_key = 4;
  fault.asc = 0x6000;
  server().InjectFault(fault);
  // A failed step-status read during a calibration that holds the lock still releases it, and 2007
  // becomes both the code and the last error.
  EXPECT_EQ(Poll(), 2007);
  EXPECT_EQ(LastError(), 2007u);
  EXPECT_FALSE(CurrentTransport()->lock_held());
}

}  // namespace
}  // namespace pw::engine::testing
