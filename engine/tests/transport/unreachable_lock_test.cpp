// What the engine says when an ordinary account cannot have a scanner's access lock: the shared objects missing, or their folder refused.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "debug_log/debug_log.h"
#include "platform/registry/key.h"
#include "platform/root.h"
#include "platform/sync/last_error.h"
#include "platform/sync/named_event.h"
#include "platform/unique_fd.h"
#include "testing/child_process.h"
#include "transport/access_lock_notice.h"
#include "transport/io_object.h"
#include "transport/usb_io.h"
#include "sim_transport_fixture.h"
#include "support/debug_log_switch.h"

namespace pw::engine {
namespace unreachable_lock_test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr uid_t kOtherAccount = 65534;
constexpr const char* kDevicePath = "\\\\?\\usb#vid_f0e5&pid_5150#LOCKWORDS#{6bdd1fc6-810f-11d0-bec7-08002be2092f}";

fs::path GlobalFolder() { return platform::AreaFolder(platform::Area::Objects) / "global"; }

// The objects area of an installed system: every account enters it and keeps
// its own objects there; root's shared folder is made per case.
void ShareObjectsAreaAsInstalled() {
  const fs::path area = platform::EnsureAreaFolder(platform::Area::Objects);
  fs::permissions(area.parent_path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                          fs::perms::others_read | fs::perms::others_exec);
  fs::permissions(area, fs::perms::all | fs::perms::sticky_bit);
}

// What the engine of another account's process says after it failed to make
// and to open the lock, as the transport does; empty when it had the lock.
std::string WordsOfAnotherAccount(const std::string& lock_name) {
  int fds[2];
  EXPECT_EQ(::pipe(fds), 0);
  platform::UniqueFd read_end(fds[0]), write_end(fds[1]);
  auto child = pw::testing::ChildProcess::Fork([&] {
    read_end.reset();
    if (::setresgid(kOtherAccount, kOtherAccount, kOtherAccount) != 0 ||
        ::setresuid(kOtherAccount, kOtherAccount, kOtherAccount) != 0) {
      return 10;
    }
    platform::sync::EventOptions options;
    options.reset = platform::sync::ResetMode::Auto;
    options.initially_set = true;
    options.rights = platform::sync::SignalRights::Everyone;
    options.lock_like = true;
    std::string text;
    if (!platform::sync::NamedEvent::Create(lock_name, options).IsValid() &&
        !platform::sync::NamedEvent::Open(lock_name, platform::sync::Access::All).IsValid()) {
      text = DescribeUnreachableAccessLock(lock_name, platform::sync::LastError());
    }
    return ::write(write_end.get(), text.data(), text.size()) == static_cast<ssize_t>(text.size()) ? 0 : 11;
  });
  write_end.reset();
  std::string text;
  std::array<char, 1024> buffer;
  for (ssize_t got; (got = ::read(read_end.get(), buffer.data(), buffer.size())) > 0;) text.append(buffer.data(), got);
  EXPECT_EQ(child.Wait(60s), 0);
  return text;
}

// A host of the engine read only "not attached" (129/2019) and no cause; the
// engine now names the folder and what root runs, as the scan client does.
TEST(UnreachableAccessLock, NamesTheSharedFolderAndWhatRootRuns) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another account";
  ShareObjectsAreaAsInstalled();
  const std::string lock_name = IoObject::GetLockName(kDevicePath);
  const std::string folder = GlobalFolder().string();
  const struct Case {
    const char* what;
    void (*prepare)();
    std::string expected;
  } cases[] = {
      {"no shared folder", [] { fs::remove_all(GlobalFolder()); },
       "the scanner's shared objects are missing from " + folder + " (its access lock " + lock_name + ")"},
      {"root's shared folder without the lock",
       [] {
         fs::remove_all(GlobalFolder());
         fs::create_directory(GlobalFolder());
         fs::permissions(GlobalFolder(), fs::perms(0755));
       },
       "run `sudo pw5150-devinstall objects` to make them now"},
      {"the account made the shared folder",
       [] {
         fs::remove_all(GlobalFolder());
         fs::create_directory(GlobalFolder());
         ASSERT_EQ(::chown(GlobalFolder().c_str(), kOtherAccount, kOtherAccount), 0);
       },
       "the folder of shared objects " + folder + " is refused: it must be root's and writable by root alone"},
      {"root's shared folder open to every account",
       [] {
         fs::remove_all(GlobalFolder());
         fs::create_directory(GlobalFolder());
         fs::permissions(GlobalFolder(), fs::perms::all);
       },
       "is refused"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.prepare();
    const std::string said = WordsOfAnotherAccount(lock_name);
    EXPECT_NE(said.find(c.expected), std::string::npos) << said;
    EXPECT_NE(said.find("(status 129, error 2019)"), std::string::npos) << said;
  }
}

// The open of a scanner that meets a lock it cannot have writes the cause to
// the debug log, where support staff look when a host reports the scanner as
// not attached. A shared folder another account made is refused to root's
// processes too.
class UnreachableLockOpen : public testing::SimScannerTest {
 protected:
  UnreachableLockOpen() : SimScannerTest("LOCKOPEN1") {}
  void TearDown() override {
    StopDebugLog();
    SimScannerTest::TearDown();
  }
};

TEST_F(UnreachableLockOpen, TheOpenWritesTheCauseToTheDebugLog) {
  const fs::path logs = platform::AreaFolder(platform::Area::Logs) / "unreachable-lock";
  ASSERT_NO_FATAL_FAILURE(pw::engine::testing::RestartDebugLogInto(logs, 1));
  const DeviceRecord record = testing::FindRecord("LOCKOPEN1");

  fs::remove_all(GlobalFolder());
  fs::create_directory(GlobalFolder());
  ASSERT_EQ(::chown(GlobalFolder().c_str(), kOtherAccount, kOtherAccount), 0);
  CUsbIO io;
  EXPECT_FALSE(io.InitializeDevice(record));
  StopDebugLog();

  std::ifstream in(logs / "CVDrv.txt", std::ios::binary);
  std::stringstream log;
  log << in.rdbuf();
  EXPECT_NE(log.str().find("the folder of shared objects " + GlobalFolder().string() +
                           " is refused: it must be root's and writable by root alone"),
            std::string::npos)
      << log.str();
}

}  // namespace
}  // namespace unreachable_lock_test
}  // namespace pw::engine
