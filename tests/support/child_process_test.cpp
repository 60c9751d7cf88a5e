// The child-process helper: a signal reaches its own child and never another process.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <grp.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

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

// Reads one pid from `fd`; -1 when none came.
pid_t ReadPid(int fd) {
  pid_t pid = -1;
  return ::read(fd, &pid, sizeof pid) == static_cast<ssize_t>(sizeof pid) ? pid : -1;
}

// The pids of this process's children that are still there (running or not yet collected).
std::vector<std::string> ChildrenOfThisProcess() {
  std::vector<std::string> children;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream list(task.path() / "children");
    for (std::string pid; list >> pid;) children.push_back(pid);
  }
  return children;
}

// A child that took another account, and the grandchild it started as that
// account, end with the process that started the child, however that ends:
// the parent-death signal goes with the change of account, a process killed
// at once runs nothing, and a process that ends through _exit or
// std::terminate runs no destructor. Neither the child nor its warden is left
// behind once collected.
TEST(ChildProcessTest, AChildOfAnotherAccountEndsWithItsParentHoweverTheParentEnds) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another account";
  using namespace std::chrono_literals;
  constexpr uid_t kOtherAccount = 65534;
  const struct {
    const char* how;
    int status;  // the parent's
  } cases[] = {{"std::terminate", 128 + SIGABRT}, {"SIGKILL", 128 + SIGKILL}, {"_exit", 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("the parent ends by ") + c.how);
    int pids[2];
    int go[2];
    ASSERT_EQ(::pipe(pids), 0);
    ASSERT_EQ(::pipe(go), 0);
    const std::string how = c.how;
    ChildProcess parent = ChildProcess::Fork([&] {
      ::close(pids[0]);
      ::close(go[1]);
      const auto say_pid_and_stay = [&] {
        const pid_t self = ::getpid();
        if (::write(pids[1], &self, sizeof self) != static_cast<ssize_t>(sizeof self)) return 1;
        for (;;) ::pause();
      };
      ChildProcess child = ChildProcess::Fork([&] {
        if (::setgroups(0, nullptr) != 0 || ::setresgid(kOtherAccount, kOtherAccount, kOtherAccount) != 0 ||
            ::setresuid(kOtherAccount, kOtherAccount, kOtherAccount) != 0) {
          return 100;
        }
        ChildProcess grandchild = ChildProcess::Fork(say_pid_and_stay);
        return say_pid_and_stay();
      });
      // A child that could not take the account ends the test's wait for the pids.
      ::close(pids[1]);
      char byte = 0;
      if (::read(go[0], &byte, 1) != 1) return 1;
      if (how == "std::terminate") {
        const rlimit no_core{0, 0};
        ::setrlimit(RLIMIT_CORE, &no_core);
        std::terminate();
      }
      if (how == "_exit") ::_exit(3);
      for (;;) ::pause();
    });
    ::close(pids[1]);
    ::close(go[0]);
    // Each descriptor names its process for good, whoever collects it.
    std::vector<std::pair<pid_t, int>> started;
    for (int i = 0; i < 2; ++i) {
      const pid_t pid = ReadPid(pids[0]);
      ASSERT_GT(pid, 0) << "the child or the grandchild did not start as the other account";
      struct stat process {};
      ASSERT_EQ(::stat(("/proc/" + std::to_string(pid)).c_str(), &process), 0);
      EXPECT_EQ(process.st_uid, kOtherAccount);
      started.emplace_back(pid, static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
      ASSERT_GE(started.back().second, 0);
    }
    ::close(pids[0]);
    if (how == "SIGKILL") {
      ASSERT_TRUE(parent.Signal(SIGKILL));
    } else {
      ASSERT_EQ(::write(go[1], "x", 1), 1);
    }
    ::close(go[1]);
    EXPECT_EQ(parent.Wait(120s), c.status);
    for (const auto& [pid, pidfd] : started) {
      pollfd ended{pidfd, POLLIN, 0};
      EXPECT_EQ(::poll(&ended, 1, 120'000), 1)
          << "process " << pid << " of the other account still runs 120 s after the parent ended";
      ::close(pidfd);
    }
    EXPECT_THAT(ChildrenOfThisProcess(), ::testing::IsEmpty());
  }
}

}  // namespace
}  // namespace pw::testing
