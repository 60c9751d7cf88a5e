// A process that ends with the engine still loaded ends cleanly, however it ends.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "testing/child_process.h"

namespace {

using namespace std::chrono_literals;

TEST(EngineLibraryExit, HostThatNeverUnloadsEndsCleanly) {
  for (const char* how : {"load", "session", "open-session", "thread-exit", "unload"}) {
    SCOPED_TRACE(how);
    auto host = pw::testing::ChildProcess::Spawn(pw::testing::BuildOutput("engine/exports/tests/engine_exit_host"),
                                                 {PW5150_LIBRARY_PATH, how});
    EXPECT_EQ(host.Wait(120s), 0);
  }
}

}  // namespace
