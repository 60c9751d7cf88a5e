// The life-cycle exports against the simulated scanner.
#include <gtest/gtest.h>

#include "device_session/engine_state.h"
#include "devices/engine_devices.h"
#include "life_cycle/scanner_data.h"
#include "pw5150/pw5150.h"
#include "simscanner/command_fault.h"
#include "status/status_pair.h"
#include "support/sim_engine_fixture.h"
#include "transport/io_object.h"

namespace pw::engine::testing {
namespace {

using LifeCycleTest = SimEngineTest;

TEST_F(LifeCycleTest, InitializeLoadsTheScannerAndTerminateReleasesIt) {
  OpenScanner();
  const EngineState& e = Engine();
  EXPECT_EQ(e.inquiry[4], 155);  // the whole 160 bytes were read
  EXPECT_EQ(e.inquiry[62], 0xC4);
  EXPECT_EQ(e.gamma_tables[7][200], 200);
  EXPECT_NE(e.job_event, nullptr);
  ASSERT_NE(CurrentTransport(), nullptr);

  EXPECT_EQ(TerminateDriver(), 1);
  EXPECT_EQ(CurrentTransport(), nullptr);
  EXPECT_EQ(e.job_event, nullptr);
  // Device exports now fail cleanly instead of reaching a closed device.
  pw5150::ScannerAbility s;
  EXPECT_EQ(GetScannerAbility(&s), 0);
  EXPECT_EQ(LastError(), kPairNotConnected.error);
}

TEST_F(LifeCycleTest, InitializeDriverClearsThePairs) {
  ASSERT_EQ(InitializeDriver(), 1);
  SetStatusPair({164, 2009});
  SetPendingPair({187, 3101});
  Engine().calibration_done = true;
  EXPECT_EQ(InitializeDriver(), 1);
  EXPECT_EQ(LastStatus(), 0u);
  EXPECT_EQ(PendingError(), 0u);
  EXPECT_FALSE(Engine().calibration_done);
}

TEST_F(LifeCycleTest, InitializeScannerWithoutAScannerFails) {
  server_.reset();
  ASSERT_EQ(InitializeDriver(), 1);
  EXPECT_EQ(InitializeScanner(), 0);
  EXPECT_EQ(LastStatus(), kPairNoScanner.status);
  EXPECT_EQ(LastError(), kPairNoScanner.error);
}

TEST_F(LifeCycleTest, FailedInquiryFailsTheLoadAndReleasesTheLock) {
  OpenScanner();
  simscanner::CommandFault fault;
  fault.opcode = 0x12;  // INQUIRY
  fault.sense_key = 4;
  fault.asc = 0x6000;  // lamp failure
  server().InjectFault(fault);
  EXPECT_FALSE(LoadScannerData());
  EXPECT_EQ(LastError(), 2007u);
  EXPECT_EQ(LastStatus(), 178u);
  EXPECT_FALSE(CurrentTransport()->lock_held());
  EXPECT_TRUE(LoadScannerData());  // the fault was for one command only
}

TEST_F(LifeCycleTest, ResetScannerRunsTheThreeStepsAgain) {
  OpenScanner();
  SetStatusPair({178, 2007});
  EXPECT_EQ(ResetScanner(0), 1);
  EXPECT_EQ(LastError(), 0u);
  pw5150::ScannerAbilityEx ex;
  EXPECT_EQ(GetScannerAbilityEx(&ex), 1);

  // Without the scanner the last step fails, and that is the answer.
  server().Unplug();
  EXPECT_EQ(ResetScanner(0), 0);
  EXPECT_EQ(LastError(), kPairNoScanner.error);
}

}  // namespace
}  // namespace pw::engine::testing
