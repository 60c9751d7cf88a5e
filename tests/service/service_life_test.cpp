// The copy as a service over its device's life: online at start, unplugged and back, a scan after the return, a clean stop.
#include <gtest/gtest.h>

#include "buttonscanapp/button_signals.h"
#include "running_service.h"

namespace pw::testing {
namespace {

using ServiceLifeTest = RunningServiceTest;

// The device watcher's news reach the online event the LLDs test, and the
// service's own scanner lets go of the old connection and takes a new one:
// its polling hears the buttons again, and a client's batch after the replug
// runs on the device as it came back.
TEST_F(ServiceLifeTest, TheOnlineEventFollowsUnplugAndReplugAndAScanRunsAfterwards) {
  ASSERT_NO_FATAL_FAILURE(StartService());

  ASSERT_NO_FATAL_FAILURE(SendToSimulator("unplug"));
  EXPECT_TRUE(WaitOnline(false)) << "unplugging did not reset the device-online event";
  ASSERT_NO_FATAL_FAILURE(SendToSimulator("replug"));
  EXPECT_TRUE(WaitOnline(true)) << "replugging did not set the device-online event";

  buttonscanapp::ButtonSignals application(kFriendlyName);
  ASSERT_TRUE(application.ok());
  ASSERT_NO_FATAL_FAILURE(SendToSimulator("press simplex"));
  const auto press = application.Wait(20000);
  ASSERT_TRUE(press.has_value()) << "the own scanner does not poll after the replug";
  EXPECT_EQ(press->channel, "SIMPLEX");

  ASSERT_NO_FATAL_FAILURE(SendToSimulator("load 2 length=600"));
  std::vector<scan::ScannedPage> pages;
  const scan::BatchResult result = ScanThroughService(pages);
  EXPECT_TRUE(result.ok) << result.failure;
  ASSERT_EQ(pages.size(), 4u);
  for (std::size_t i = 0; i < pages.size(); ++i) {
    EXPECT_EQ(pages[i].sheet, i / 2 + 1) << i;
    EXPECT_EQ(pages[i].side, i % 2 == 0 ? scan::PageSide::Front : scan::PageSide::Rear) << i;
    EXPECT_GT(pages[i].height, 0u) << i;
  }

  EXPECT_EQ(CopyOnBus(), service_->pid()) << "the batch did not go through the running copy";
  EXPECT_EQ(StopService(), 0);
}

// A service that starts while its device is away has an own scanner without
// a device thread; the device's arrival starts the polling.
TEST_F(ServiceLifeTest, ADeviceThatArrivesAfterTheStartIsPolled) {
  ASSERT_NO_FATAL_FAILURE(SendToSimulator("unplug"));
  ASSERT_NO_FATAL_FAILURE(StartService(false));
  buttonscanapp::ButtonSignals application(kFriendlyName);
  ASSERT_TRUE(application.ok());
  ASSERT_NO_FATAL_FAILURE(SendToSimulator("replug"));
  EXPECT_TRUE(WaitOnline(true)) << "the arrival did not set the device-online event";
  ASSERT_NO_FATAL_FAILURE(SendToSimulator("press duplex long"));
  const auto press = application.Wait(20000);
  ASSERT_TRUE(press.has_value()) << "the own scanner does not poll after the arrival";
  EXPECT_EQ(press->channel, "DUPLEX");
  EXPECT_TRUE(press->configure);
  EXPECT_EQ(StopService(), 0);
}

// A device pulled out under a client's batch fails the batch with a reason
// instead of leaving the client waiting, and the service serves the next batch
// once the device is back.
TEST_F(ServiceLifeTest, AnUnplugDuringABatchFailsItAndTheNextBatchAfterTheReplugSucceeds) {
  ASSERT_NO_FATAL_FAILURE(StartService());
  ASSERT_NO_FATAL_FAILURE(SendToSimulator("load 2 length=600"));
  bool unplugged = false;
  std::vector<scan::ScannedPage> pages;
  const scan::BatchResult cut = ScanThroughService(pages, [&](std::uint64_t delivered) {
    if (!unplugged && delivered > 0) {
      SendToSimulator("unplug");
      unplugged = true;
    }
  });
  ASSERT_TRUE(unplugged);
  EXPECT_FALSE(cut.ok);
  EXPECT_FALSE(cut.failure.empty());
  EXPECT_TRUE(WaitOnline(false));

  ASSERT_NO_FATAL_FAILURE(SendToSimulator("replug"));
  ASSERT_TRUE(WaitOnline(true));
  // Whatever the cut batch left in the feeder goes; two fresh sheets come.
  ASSERT_NO_FATAL_FAILURE(SendToSimulator("clear feeder"));
  ASSERT_NO_FATAL_FAILURE(SendToSimulator("load 2 length=600"));
  pages.clear();
  const scan::BatchResult again = ScanThroughService(pages);
  EXPECT_TRUE(again.ok) << again.failure;
  EXPECT_EQ(pages.size(), 4u);
  EXPECT_EQ(StopService(), 0);
}

// A service that lost its bus can serve nobody: it ends, and says it failed,
// so that the service manager can tell this from a stop it asked for.
TEST_F(ServiceLifeTest, AServiceWhoseBusWentEndsWithAFailure) {
  ASSERT_NO_FATAL_FAILURE(StartService());
  bus_->Kill();
  const std::optional<int> exit_status = service_->Wait(kDeadline);
  ASSERT_TRUE(exit_status.has_value()) << "the service runs on without its bus";
  EXPECT_NE(*exit_status, 0);
}

}  // namespace
}  // namespace pw::testing
