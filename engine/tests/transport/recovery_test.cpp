// Reopening a device that went away: unplug and replug, the same or another scanner.
#include <gtest/gtest.h>

#include "sim_transport_fixture.h"

namespace pw::engine::testing {
namespace {

using TransportRecoveryTest = SimTransportTest;

// After an unplug, commands fail as transport errors while IoLockStart reports the device gone.
// IoLockEnd after a failed start leaves no lock held, and after a replug IoLockStart reopens the
// device.
TEST_F(TransportRecoveryTest, UnpluggedDeviceFailsAndIsReopenedAfterReplug) {
  server().Unplug();
  EXPECT_FALSE(io().TestUnitReady());
  EXPECT_EQ(io().error(), kErrorTransport);
  EXPECT_FALSE(io().IoLockStart());
  EXPECT_EQ(io().error(), kErrorDeviceGone);
  io().IoLockEnd();
  EXPECT_FALSE(io().lock_held());

  server().Replug();
  ASSERT_TRUE(io().IoLockStart()) << io().error();
  EXPECT_TRUE(io().TestUnitReady()) << io().error();
  io().IoLockEnd();
}

// The new server has a different serial, so the transport's record no longer matches any device
// and locking fails.
TEST_F(TransportRecoveryTest, AnotherScannerIsNotTakenForTheOneThatWentAway) {
  server_.reset();
  simscanner::DeviceOptions options;
  options.serial = "TRANSPORT2";
  server_ = std::make_unique<simscanner::SimServer>(options);
  InstallSimulatedScanner("0001", options.serial);

  EXPECT_FALSE(io().IoLockStart());
  EXPECT_EQ(io().error(), kErrorDeviceGone);
  io().IoLockEnd();

  // A record without a serial takes any scanner of the model.
  DeviceRecord any = record();
  // A zeroed serial lets CreateUsbTransport open whichever device of the model is present.
  std::fill(std::begin(any.serial), std::end(any.serial), '\0');
  std::unique_ptr<IoObject> transport = CreateUsbTransport(any);
  ASSERT_NE(transport, nullptr);
  EXPECT_EQ(transport->device_record().SerialText(), "TRANSPORT2");
  EXPECT_TRUE(transport->TestUnitReady());
}

// When no device matches the record's serial and path, no transport is made.
TEST_F(TransportRecoveryTest, CreatingATransportForAMissingDeviceAnswersNull) {
  DeviceRecord missing = record();
  CopyField(missing.serial, sizeof missing.serial, "NOSUCHDEVICE");
  CopyField(missing.device_path, sizeof missing.device_path,
            "\\\\?\\usb#vid_f0e5&pid_5150#NOSUCHDEVICE#{6bdd1fc6-810f-11d0-bec7-08002be2092f}");
  EXPECT_EQ(CreateUsbTransport(missing), nullptr);
}

}  // namespace
}  // namespace pw::engine::testing
