// A connection that sends long texts as fast as it is answered is held to its pace; another client's calls are not.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

#include "call_limits.h"
#include "hal/control_codes.h"
#include "in_process_service.h"
#include "platform/com/hresult.h"
#include "raw_hal_client.h"

namespace pw::testing {
namespace {

using namespace std::chrono_literals;

constexpr const char16_t* kDevice = u"\\\\?\\usb#vid_1234&pid_5150#P#{6bdd1fc6-810f-11d0-bec7-08002be2092f}";

// Waits (without judging the time) until `done` holds; false after a deadline far past any step.
template <typename Condition>
bool Eventually(Condition done) {
  for (int i = 0; i < 2000 && !done(); ++i) std::this_thread::sleep_for(10ms);
  return done();
}

// Four clients sending the longest settings text as fast as they were answered
// made another client's batch of reads take five times as long: every unit goes
// through the one bus. Here a client's pace allows two such texts and then
// almost nothing: its third waits for its turn, while another client's calls
// are answered at once, and the waiting call ends with the service.
TEST(PacedClientTest, ACallBeyondItsClientsPaceWaitsWhileAnotherClientIsServed) {
  hal::service::CallLimits limits;
  limits.pacing = {1, 2 * hal::service::kMaxTextUnits};
  std::optional<hal::testing::InProcessService> service(std::in_place, kDevice, limits);
  ASSERT_TRUE(service->started());

  const std::u16string longest(hal::service::kMaxTextUnits, u'x');
  std::atomic<int> answered = 0;
  std::atomic<int> hog_failures = 0;
  std::thread hog([&] {
    RawHalClient client;
    const auto [hr, path] = client.CreateInstance();
    if (hr != com::S_OK) {
      ++hog_failures;
      return;
    }
    try {
      for (int i = 0; i < 3; ++i) {
        if (client.Control(path, hal::KELHAL_CC_RESERVED_1, longest) != com::S_OK) ++hog_failures;
        ++answered;
      }
    } catch (const sdbus::Error&) {
      // The service went with the third call still waiting.
    }
  });
  ASSERT_TRUE(Eventually([&] { return answered == 2 || hog_failures > 0; }));
  ASSERT_EQ(hog_failures, 0);

  RawHalClient scan;
  const auto [hr, path] = scan.CreateInstance();
  ASSERT_EQ(hr, com::S_OK);
  EXPECT_EQ(scan.Control(path, hal::KELHAL_CC_RESERVED_1, u"<Settings/>"), com::S_OK);
  EXPECT_EQ(scan.Control(path, hal::KELHAL_CC_RESERVED_2), com::S_OK);
  EXPECT_EQ(answered, 2) << "the third long text was served beyond its client's pace";

  service.reset();
  hog.join();
  EXPECT_EQ(answered, 2);
}

}  // namespace
}  // namespace pw::testing
