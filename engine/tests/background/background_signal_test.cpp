// The background lock, flags and event between the I/O thread and GetBackgroundRaster.
#include "background/background_signal.h"

#include <gtest/gtest.h>

#include <future>

#include "background/background_raster.h"

namespace pw::engine {
namespace {

TEST(BackgroundSignal, AWaiterIsWokenByTheRoutinesEndOrItsFailurePath) {
  for (auto finish : {&MarkBackgroundReady, &SignalBackgroundFinished}) {
    ClearBackgroundFlags();
    EXPECT_FALSE(BackgroundReady());
    auto waiter = std::async(std::launch::async, [] { return WaitBackgroundReady(60000); });
    // Whether the signal comes before or after the wait begins, the waiter returns.
    finish();
    EXPECT_TRUE(waiter.get());
    EXPECT_TRUE(BackgroundReady());
    EXPECT_TRUE(WaitBackgroundReady(0));  // ready: no wait at all
  }
}

TEST(BackgroundSignal, TheWaitEndsWhenItsTimePasses) {
  ClearBackgroundFlags();
  EXPECT_FALSE(WaitBackgroundReady(20));
  // A late signal is not lost for the next wait.
  MarkBackgroundReady();
  EXPECT_TRUE(WaitBackgroundReady(20));
}

}  // namespace
}  // namespace pw::engine
