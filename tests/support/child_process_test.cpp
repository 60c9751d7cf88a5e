// The child-process helper: a signal reaches its own child and never another process.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <string>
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

// A wait for a child's byte ends when the child ends without writing, also
// while another process (a child not yet started) holds the pipe's write end,
// and at its deadline while the child runs; a byte written before the end counts.
TEST(ChildProcessTest, AWaitForAChildsByteEndsWithTheChildOrItsDeadline) {
  using namespace std::chrono_literals;
  const struct {
    const char* what;
    std::function<int(int write_end)> body;
    bool ended_before_the_wait;
    std::string said;  // "" or a part of what ended the wait
  } cases[] = {
      {"wrote", [](int write_end) { return ::write(write_end, "x", 1) == 1 ? 0 : 1; }, false, ""},
      {"wrote and ended", [](int write_end) { return ::write(write_end, "x", 1) == 1 ? 0 : 1; }, true, ""},
      {"ended without writing", [](int) { return 7; }, false, "the child ended with 7 before it wrote"},
      {"runs on",
       [](int) {
         for (;;) ::pause();
         return 0;
       },
       false, "nothing came within"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    // Holds the write end as a forked child that waits behind a start gate does.
    ChildProcess holder = ChildProcess::Fork([] {
      for (;;) ::pause();
      return 0;
    });
    ChildProcess child = ChildProcess::Fork([&] { return c.body(ends[1]); });
    ::close(ends[1]);
    if (c.ended_before_the_wait) {
      EXPECT_EQ(child.Wait(30s), 0);
    }
    const auto start = std::chrono::steady_clock::now();
    const std::string said = AwaitByte(ends[0], child, c.said.empty() ? 60s : 1s);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 50s);
    if (c.said.empty()) {
      EXPECT_EQ(said, "");
    } else {
      EXPECT_THAT(said, ::testing::HasSubstr(c.said));
    }
    ::close(ends[0]);
  }
}

// A child that hangs holding its end of the pipe is killed at the deadline.
TEST(ChildProcessTest, TextFromAChildThatHangsEndsAtTheDeadline) {
  using namespace std::chrono_literals;
  const auto start = std::chrono::steady_clock::now();
  const ChildReport report = ForkForText(
      [](std::string& text) {
        text = "never handed back";
        for (;;) ::pause();
        return 0;
      },
      500ms);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 30s);
  EXPECT_EQ(report.status, std::nullopt);
  EXPECT_EQ(report.text, "");
  const ChildReport said = ForkForText(
      [](std::string& text) {
        text = "handed back";
        return 3;
      },
      30s);
  EXPECT_EQ(said.status, 3);
  EXPECT_EQ(said.text, "handed back");
}

}  // namespace
}  // namespace pw::testing
