// An open that waits for the scanner while the same client's other object unlocks it, through the running copy.
#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include "hal/control_codes.h"
#include "hal_objects.h"
#include "running_service.h"

namespace pw::testing {
namespace {

using NestedOpenTest = RunningServiceTest;

// The second object's open waits for the device that the first holds, and the
// service thread serves the first's unlock meanwhile: the open takes the device
// as it comes free, and no lock is left behind. Another client then locks.
TEST_F(NestedOpenTest, AnUnlockServedWhileAnOpenWaitsWakesItAndAnotherClientLocksAfterwards) {
  ASSERT_NO_FATAL_FAILURE(StartService());
  const auto first = NewObject();
  const auto second = NewObject();
  const auto other = NewObject();
  ASSERT_TRUE(first && second && other);
  ASSERT_EQ(Connect(*first), com::S_OK);
  ASSERT_EQ(Connect(*other), com::S_OK);
  ASSERT_EQ(Lock(*first), com::S_OK);

  const auto start = std::chrono::steady_clock::now();
  std::future<com::HRESULT> opened = std::async(std::launch::async, [&] { return Connect(*second); });
  // The open is under way before the unlock arrives.
  EXPECT_EQ(opened.wait_for(std::chrono::milliseconds(500)), std::future_status::timeout);
  EXPECT_EQ(Unlock(*first), com::S_OK);
  EXPECT_EQ(opened.get(), com::S_OK);
  // The open's own limit is 10 s: it must have ended on the unlock, not on that.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(8));

  EXPECT_EQ(Lock(*other), com::S_OK);
  EXPECT_EQ(Unlock(*other), com::S_OK);
  for (const auto& object : {first, second, other}) EXPECT_EQ(Send(*object, hal::KELHAL_CC_CLOSE_SCANNER), com::S_OK);
}

}  // namespace
}  // namespace pw::testing
