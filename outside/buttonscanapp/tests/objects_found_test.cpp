// Root's application over the objects it finds when it starts, which another account keeps open: what others could signal is made anew, and a press from before its wait is not acted on.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "attached_scanner.h"
#include "buttonscanapp/button_signals.h"
#include "platform/root.h"
#include "platform/sync/named_event.h"
#include "platform/sync/named_semaphore.h"
#include "platform/unique_fd.h"
#include "program_output.h"
#include "testing/child_process.h"

namespace pw::buttonscanapp {
namespace {

namespace fs = std::filesystem;
namespace sync = platform::sync;

using testing::kName;
using testing::SignalPress;

constexpr const char* kSuffixes[] = {"Configure", "CHANNELMUX", "SIMPLEX:CHANNELID!1", "DUPLEX:CHANNELID!0"};

// The file of root's object `suffix` in the shared namespace's folder.
fs::path ObjectFile(const std::string& suffix) {
  const std::string name = SignalName(kName, suffix);
  const std::string prefix = "Global\\";
  return platform::AreaFolder(platform::Area::Objects) / "global" /
         (platform::EncodeNameComponent(name.substr(prefix.size())) + ".obj");
}

// A process of another account that keeps root's four objects open, as every
// account may, and on its parent's word tries a press through the handles it
// holds: the semaphore raised by 7, then the SIMPLEX event set.
class StrangerHoldingObjects {
 public:
  static constexpr uid_t kStranger = 65533;

  // Forked at once, before the test starts the threads that serve it (a child
  // forked while another thread allocates can wait for ever on the
  // sanitizers' allocator lock); it acts only on its parent's word.
  StrangerHoldingObjects() : process_(Start(to_child_, from_child_, kept_commands_)) {}

  // Opens root's four objects with `access` and keeps them open.
  ::testing::AssertionResult Hold(sync::Access access) {
    return Ask(access == sync::Access::All ? kHoldAll : kHoldToWait, "open root's four objects and keep them");
  }
  // The press through its own handles; success when both steps went through.
  ::testing::AssertionResult FakePress() { return Ask(kFake, "raise the semaphore and set the SIMPLEX event"); }
  // Its own open files of the objects in place of its handles, their file
  // locks turned exclusive, as an account may; their record locks, which
  // show root's objects alive, it may only share.
  ::testing::AssertionResult LockFiles() { return Ask(kLockFiles, "lock the files of root's objects alone"); }
  ::testing::AssertionResult Close() { return Ask(kClose, "close root's objects"); }

 private:
  static constexpr char kHoldAll = 'a';
  static constexpr char kHoldToWait = 'w';
  static constexpr char kFake = 'f';
  static constexpr char kClose = 'c';
  static constexpr char kLockFiles = 'l';

  static pw::testing::ChildProcess Start(platform::UniqueFd& to_child, platform::UniqueFd& from_child,
                                         platform::UniqueFd& kept_commands) {
    int commands[2];
    int answers[2];
    if (::pipe2(commands, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    kept_commands = platform::UniqueFd(commands[0]);
    to_child = platform::UniqueFd(commands[1]);
    if (::pipe2(answers, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    from_child = platform::UniqueFd(answers[0]);
    const platform::UniqueFd answer_end(answers[1]);
    std::vector<std::string> names, files;
    for (const char* suffix : kSuffixes) {
      names.push_back(SignalName(kName, suffix));
      files.push_back(ObjectFile(suffix).string());
    }
    return pw::testing::ChildProcess::Fork([&]() -> int {
      to_child.reset();
      from_child.reset();
      if (::setgroups(0, nullptr) != 0 || ::setresgid(kStranger, kStranger, kStranger) != 0 ||
          ::setresuid(kStranger, kStranger, kStranger) != 0) {
        return 100;
      }
      return Serve(kept_commands.get(), answer_end.get(), names, files);
    });
  }

  static int Serve(int commands, int answers, const std::vector<std::string>& names,
                   const std::vector<std::string>& files) {
    std::vector<sync::NamedEvent> events;
    sync::NamedSemaphore mux;
    std::vector<platform::UniqueFd> open_files;
    const auto record_lock = [](int fd, short type) {
      struct flock lock {};
      lock.l_type = type;
      lock.l_whence = SEEK_SET;
      return ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
    };
    for (char command = 0; ::read(commands, &command, 1) == 1;) {
      bool done = false;
      if (command == kHoldAll || command == kHoldToWait) {
        const sync::Access access = command == kHoldAll ? sync::Access::All : sync::Access::Synchronize;
        events.clear();
        for (const std::string& name : names) {
          if (name.find("CHANNELMUX") != std::string::npos) {
            mux = sync::NamedSemaphore::Open(name, access);
          } else {
            events.push_back(sync::NamedEvent::Open(name, access));
          }
        }
        done = mux.IsValid();
        for (const sync::NamedEvent& event : events) done = done && event.IsValid();
      } else if (command == kFake) {
        done = mux.Release(7) && events.size() == 3 && events[1].Set();  // in kSuffixes' order: SIMPLEX
      } else if (command == kLockFiles) {
        done = true;
        for (const std::string& file : files) {
          open_files.emplace_back(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
          const int fd = open_files.back().get();
          done = done && fd >= 0 && ::flock(fd, LOCK_SH | LOCK_NB) == 0 && record_lock(fd, F_RDLCK);
        }
        events.clear();
        mux.Close();
        for (const platform::UniqueFd& fd : open_files) {
          done = done && ::flock(fd.get(), LOCK_EX | LOCK_NB) == 0 && !record_lock(fd.get(), F_WRLCK) && errno == EBADF;
        }
      } else if (command == kClose) {
        events.clear();
        mux.Close();
        open_files.clear();
        done = true;
      }
      const char answer = done ? '1' : '0';
      if (::write(answers, &answer, 1) != 1) return 3;
    }
    return 0;
  }

  ::testing::AssertionResult Ask(char command, const char* what) {
    constexpr int kDeadlineMs = 30000;
    if (::write(to_child_.get(), &command, 1) != 1) {
      return ::testing::AssertionFailure() << "the other account's process cannot be asked to " << what;
    }
    pollfd answer{from_child_.get(), POLLIN, 0};
    char said = 0;
    if (::poll(&answer, 1, kDeadlineMs) != 1) {
      return ::testing::AssertionFailure() << "the other account's process did not answer within " << kDeadlineMs
                                           << " ms when asked to " << what;
    }
    if (::read(from_child_.get(), &said, 1) != 1) {
      const std::optional<int> status = process_.Wait(std::chrono::seconds(5));
      return ::testing::AssertionFailure() << "the other account's process ended (status " << status.value_or(-1)
                                           << ") when asked to " << what;
    }
    if (said != '1') return ::testing::AssertionFailure() << "the other account could not " << what;
    return ::testing::AssertionSuccess();
  }

  platform::UniqueFd to_child_;
  platform::UniqueFd from_child_;
  // The commands' read end, kept here too: a write to a child that has ended
  // then fills the pipe rather than raise SIGPIPE, and the answer's end says
  // it ended.
  platform::UniqueFd kept_commands_;
  pw::testing::ChildProcess process_;
};

class ObjectsFoundTest : public testing::AttachedScannerTest {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another account";
    testing::AttachedScannerTest::SetUp();
    testing::OpenObjectsAreaToEveryAccount();
  }

  StrangerHoldingObjects stranger_;
};

// Root's previous application made the objects and is gone; another account
// kept them open. Objects it could signal (made open to every account, as the
// previous release's application made them, or with a second name through
// which another object's set reaches a channel) are made anew: its set stays
// in the old ones, which nobody waits on, and root's application gets only
// the service's presses, whole.
TEST_F(ObjectsFoundTest, RootsApplicationMakesAnewWhatAnotherAccountCouldSignal) {
  const fs::path alias = platform::AreaFolder(platform::Area::Objects) / "global" / "SimplexAlias.obj";
  struct Case {
    const char* what;
    sync::SignalRights rights;  // what the previous application made the objects with
    bool second_name;
    sync::Access held;
    std::function<::testing::AssertionResult()> fake;
  };
  const std::vector<Case> cases = {
      {"open to every account", sync::SignalRights::Everyone, false, sync::Access::All,
       [&] { return stranger_.FakePress(); }},
      {"a second name", sync::SignalRights::OwnerOnly, true, sync::Access::Synchronize,
       [] {
         const sync::NamedEvent other = sync::NamedEvent::Open("Global\\SimplexAlias");
         return other && other.Set() ? ::testing::AssertionSuccess()
                                     : ::testing::AssertionFailure() << "the second name does not set the event";
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    {
      std::vector<sync::Waitable> previous;
      for (const char* suffix : kSuffixes) {
        const std::string name = SignalName(kName, suffix);
        if (std::string(suffix) == "CHANNELMUX") {
          previous.push_back(sync::NamedSemaphore::Create(name, sync::SemaphoreOptions{0, 0x7FFFFFFF, c.rights}));
        } else {
          previous.push_back(sync::NamedEvent::Create(name, sync::EventOptions{sync::ResetMode::Auto, false, c.rights}));
        }
        ASSERT_TRUE(previous.back().IsValid()) << suffix;
      }
      if (c.second_name) {
        ASSERT_EQ(::link(ObjectFile("SIMPLEX:CHANNELID!1").c_str(), alias.c_str()), 0);
      }
      ASSERT_TRUE(stranger_.Hold(c.held));
    }

    ButtonSignals application(kName);
    ASSERT_TRUE(application.ok()) << application.problem();
    for (const char* suffix : kSuffixes) {
      struct stat info {};
      ASSERT_EQ(::stat(ObjectFile(suffix).c_str(), &info), 0) << suffix;
      EXPECT_EQ(info.st_nlink, 1u) << suffix;
      EXPECT_EQ(info.st_mode & 07777, 0644u) << suffix;
    }
    ASSERT_TRUE(c.fake());
    EXPECT_FALSE(application.Wait(0)) << "a press of another account's making reached root's application";
    ASSERT_TRUE(SignalPress("DUPLEX", 2, false));
    const auto pressed = application.Wait(0);
    ASSERT_TRUE(pressed) << "the service's press did not reach root's application";
    EXPECT_EQ(pressed->channel, "DUPLEX");
    EXPECT_EQ(pressed->function, 2);
    EXPECT_FALSE(pressed->configure);
    ASSERT_TRUE(stranger_.Close());
    fs::remove(alias);
  }
}

// A long DUPLEX press came while no application waited, into objects another
// account keeps open. The next application clears it before it waits, and a
// second application of the account shares the set the first one made: of
// the two, one is told of the next press, with its own count.
TEST_F(ObjectsFoundTest, WhatCameBeforeTheApplicationIsClearedAndTheSetStaysOneForTheAccount) {
  {
    ButtonSignals previous(kName);
    ASSERT_TRUE(previous.ok()) << previous.problem();
    ASSERT_TRUE(stranger_.Hold(sync::Access::Synchronize));
  }
  ASSERT_TRUE(SignalPress("DUPLEX", 3, true)) << "the objects did not outlive root's previous application";
  ButtonSignals first(kName);
  ASSERT_TRUE(first.ok()) << first.problem();
  EXPECT_FALSE(first.Wait(0)) << "the press from before the application started was acted on";
  ButtonSignals second(kName);
  ASSERT_TRUE(second.ok()) << second.problem();
  ASSERT_TRUE(SignalPress("SIMPLEX", 2, false));
  const auto pressed = first.Wait(0);
  ASSERT_TRUE(pressed) << "the second application took the set away from the first";
  EXPECT_EQ(pressed->channel, "SIMPLEX");
  EXPECT_EQ(pressed->function, 2);
  EXPECT_FALSE(pressed->configure);
  EXPECT_FALSE(second.Wait(0));
}

// Another account kept root's objects alive past its previous application and
// held their file locks alone while the application started again, then let
// go: the application once went on without sharing the objects' liveness
// lock, and the service's next press found the channel count dead, removed
// it and signalled nothing. Every press reaches the application now.
TEST_F(ObjectsFoundTest, AnotherAccountsLocksCostRootsApplicationNoPress) {
  {
    ButtonSignals previous(kName);
    ASSERT_TRUE(previous.ok()) << previous.problem();
    ASSERT_TRUE(stranger_.Hold(sync::Access::Synchronize));
  }
  ASSERT_TRUE(stranger_.LockFiles());
  ButtonSignals application(kName);
  ASSERT_TRUE(application.ok()) << application.problem();
  ASSERT_TRUE(stranger_.Close());
  for (const auto& [channel, function] : {std::pair<const char*, int>{"SIMPLEX", 2}, {"DUPLEX", 5}}) {
    SCOPED_TRACE(channel);
    ASSERT_TRUE(SignalPress(channel, function, false)) << "the service found root's objects gone";
    const auto pressed = application.Wait(0);
    ASSERT_TRUE(pressed) << "the service's press did not reach root's application";
    EXPECT_EQ(pressed->channel, channel);
    EXPECT_EQ(pressed->function, function);
  }
}

#if defined(__x86_64__)
// The program as root starts it, in the 64-bit build (its output is caught
// through a shell, which the 32-bit build's emulator does not run): the press
// from before it started does not make it scan; the one that comes while it
// waits does.
TEST_F(ObjectsFoundTest, TheProgramScansOnlyForAPressThatCameWhileItWaited) {
  {
    ButtonSignals previous(kName);
    ASSERT_TRUE(previous.ok()) << previous.problem();
    ASSERT_TRUE(stranger_.Hold(sync::Access::Synchronize));
  }
  ASSERT_TRUE(SignalPress("DUPLEX", 3, true)) << "the objects did not outlive root's previous application";
  std::vector<simscanner::SheetSpec> sheets(1);
  sheets[0].length = 600;
  server_->LoadSheets(sheets);
  const fs::path root = std::getenv("PW5150_ROOT");
  testing::ProgramWithOutput program(testing::Program(),
                                    {"--once", "--wait", "60000", "--pages", (root / "pages").string()},
                                    root / "program.out");
  ASSERT_TRUE(program.WaitForOutput("waiting for a button", std::chrono::seconds(60))) << program.Output();
  ASSERT_TRUE(SignalPress("SIMPLEX", 2, false));
  EXPECT_EQ(program.Wait(std::chrono::seconds(60)), 0) << program.Output();
  EXPECT_NE(program.Output().find("SIMPLEX button (function 2)"), std::string::npos) << program.Output();
  EXPECT_EQ(program.Output().find("DUPLEX"), std::string::npos) << program.Output();
}
#endif

}  // namespace
}  // namespace pw::buttonscanapp
