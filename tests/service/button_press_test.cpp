// Button presses on the simulated scanner reach the button-scan application through the running service's polling.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "buttonscanapp/button_signals.h"
#include "page_folder.h"
#include "platform/sync/named_semaphore.h"
#include "running_service.h"

namespace pw::testing {
namespace {

namespace fs = std::filesystem;

using ButtonPressTest = RunningServiceTest;

constexpr std::uint32_t kWaitMs = 20000;

// No test signaller: the service's device thread is what sets the objects,
// and the application scans the loaded sheets into a page per side.
TEST_F(ButtonPressTest, ALongDuplexPressMakesTheApplicationScanEverySide) {
  ASSERT_NO_FATAL_FAILURE(StartService());
  const fs::path pages = fs::path(std::getenv("PW5150_ROOT")) / "pages";
  auto application = ChildProcess::Spawn(
      BuildOutput("outside/buttonscanapp/pw5150-buttonscan"),
      {"--register", QPPW5150_LIBRARY, "--once", "--wait", std::to_string(kWaitMs), "--pages", pages.string()});
  // The application has made its objects once the semaphore opens.
  ASSERT_TRUE(WaitUntil([] {
    return static_cast<bool>(platform::sync::NamedSemaphore::Open(buttonscanapp::SignalName(kFriendlyName, "CHANNELMUX")));
  }, kDeadline));
  ASSERT_NO_FATAL_FAILURE(SendToSimulator("load 2 length=600"));
  ASSERT_NO_FATAL_FAILURE(SendToSimulator("press duplex long"));

  EXPECT_EQ(application.Wait(std::chrono::milliseconds(kWaitMs) + kDeadline), 0);
  std::vector<std::string> written;
  for (const auto& entry : fs::directory_iterator(pages)) {
    if (entry.path().extension() == ".png" && entry.file_size() > 0) written.push_back(entry.path().filename());
  }
  std::sort(written.begin(), written.end());
  std::vector<std::string> sides;
  // Named by sheet and side, as pw5150-scan names them.
  for (std::uint32_t sheet = 1; sheet <= 2; ++sheet) {
    sides.push_back(scan::PageFileName(sheet, scan::PageSide::Front));
    sides.push_back(scan::PageFileName(sheet, scan::PageSide::Rear));
  }
  std::sort(sides.begin(), sides.end());
  EXPECT_EQ(written, sides);
  EXPECT_EQ(StopService(), 0);
}

// While a client's batch holds the device the polling cannot lock it and
// reads no button; the simulator keeps the unread report, so the press is
// signalled once the batch has let the device go.
TEST_F(ButtonPressTest, APressDuringAClientsBatchIsSignalledAfterIt) {
  ASSERT_NO_FATAL_FAILURE(StartService());
  buttonscanapp::ButtonSignals application(kFriendlyName);
  ASSERT_TRUE(application.ok());
  ASSERT_NO_FATAL_FAILURE(SendToSimulator("load 2 length=600"));

  bool pressed = false;
  std::optional<buttonscanapp::Press> during;
  std::vector<scan::ScannedPage> pages;
  const scan::BatchResult result = ScanThroughService(pages, [&](std::uint64_t) {
    if (!pressed) {
      SendToSimulator("press duplex");
      pressed = true;
    } else if (!during) {
      during = application.Wait(0);
    }
  });
  EXPECT_TRUE(result.ok) << result.failure;
  EXPECT_EQ(pages.size(), 4u);
  ASSERT_TRUE(pressed);
  EXPECT_FALSE(during.has_value()) << "a press was signalled while the batch held the device";

  const auto after = during ? during : application.Wait(kWaitMs);
  ASSERT_TRUE(after.has_value()) << "the press made during the batch was lost";
  EXPECT_EQ(after->channel, "DUPLEX");
  EXPECT_FALSE(after->configure);
  EXPECT_EQ(StopService(), 0);
}

}  // namespace
}  // namespace pw::testing
