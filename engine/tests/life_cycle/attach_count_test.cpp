// The attach count shared between the processes that load the engine.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>

#include "life_cycle/attach_count.h"
#include "platform/unique_fd.h"
#include "testing/child_process.h"

namespace pw::engine {
namespace {

using namespace std::chrono_literals;

struct PipePair {
  platform::UniqueFd read, write;
  PipePair() {
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    read.reset(fds[0]);
    write.reset(fds[1]);
  }
};

bool Signal(const platform::UniqueFd& fd) { return ::write(fd.get(), "x", 1) == 1; }
bool Await(const platform::UniqueFd& fd) {
  char c;
  return ::read(fd.get(), &c, 1) == 1;
}

TEST(AttachCount, SharedBetweenProcesses) {
  EXPECT_EQ(AttachCount(), 0);
  AttachProcess();
  AttachProcess();  // one count per process, however often the entry runs
  EXPECT_EQ(AttachCount(), 1);

  PipePair attached, done;
  auto child = testing::ChildProcess::Fork([&] {
    // A forked child inherits the parent's attachment but was never counted.
    DetachProcess();
    if (AttachCount() != 1) return 10;
    AttachProcess();
    if (!Signal(attached.write) || !Await(done.read)) return 11;
    DetachProcess();
    return 0;
  });
  ASSERT_TRUE(Await(attached.read));
  EXPECT_EQ(AttachCount(), 2);
  ASSERT_TRUE(Signal(done.write));
  EXPECT_EQ(child.Wait(60s), 0);
  EXPECT_EQ(AttachCount(), 1);

  DetachProcess();
  EXPECT_EQ(AttachCount(), 0);
}

}  // namespace
}  // namespace pw::engine
