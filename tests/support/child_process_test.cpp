// The child-process helper: a signal reaches its own child and never another process.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <unistd.h>

#include "testing/child_process.h"

namespace pw::testing {
namespace {

// Once collected, a child's pid read -1, and kill(-1) signalled every process
// the account may reach; an ended child not yet collected still keeps its pid.
// After the collection only signal 0 is sent, which would answer for kill(-1)
// without harming anyone.
TEST(ChildProcessTest, ASignalReachesTheChildUntilItIsCollected) {
  ChildProcess running = ChildProcess::Fork([] {
    for (;;) ::pause();
    return 0;
  });
  ASSERT_TRUE(running.Signal(SIGTERM));
  EXPECT_EQ(running.Wait(std::chrono::seconds(30)), 128 + SIGTERM);
  EXPECT_FALSE(running.Signal(0));

  ChildProcess ended = ChildProcess::Fork([] { return 0; });
  EXPECT_TRUE(ended.Signal(0)) << "an ended child is there to signal until it is collected";
  EXPECT_EQ(ended.Wait(std::chrono::seconds(30)), 0);
  EXPECT_FALSE(ended.Signal(0));
  ended.Kill();
  EXPECT_FALSE(ended.Signal(0));
}

}  // namespace
}  // namespace pw::testing
