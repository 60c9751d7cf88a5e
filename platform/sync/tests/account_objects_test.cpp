// Root signalling the objects another account made in its own namespace: found, set, and nothing else under their names followed.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "../liveness_lock.h"
#include "../object_state.h"
#include "platform/own_folder.h"
#include "platform/root.h"
#include "platform/sync/account_objects.h"
#include "platform/sync/named_event.h"
#include "platform/sync/named_semaphore.h"
#include "platform/unique_fd.h"
#include "platform/win_error.h"
#include "testing/child_process.h"
#include "testing/login_seat.h"

namespace pw::platform::sync {
namespace {

namespace fs = std::filesystem;
using pw::testing::ChildProcess;

constexpr uid_t kAccount = 65534;
constexpr uid_t kStranger = 65533;
constexpr AccountObjectKind kEvent{false, 0};
constexpr AccountObjectKind kSemaphore{true, 0};

bool BecomeAccount(uid_t uid) { return ::setresgid(uid, uid, uid) == 0 && ::setresuid(uid, uid, uid) == 0; }

fs::path AccountFolder(uid_t uid) { return RuntimeFolder(uid) / "pw5150"; }

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The objects area laid out as an installed system has it: every account
// enters the root, and the account is logged in, with its runtime folder.
class AccountObjectsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another account";
    const fs::path root = std::getenv("PW5150_ROOT");
    for (const fs::path& folder : {root.parent_path(), root}) {
      fs::permissions(folder, fs::perms::others_exec | fs::perms::group_exec, fs::perm_options::add);
    }
    fs::permissions(EnsureAreaFolder(Area::Objects), fs::perms::all | fs::perms::sticky_bit);
    ASSERT_NO_THROW(pw::testing::MakeRuntimeFolder(kAccount));
  }
  // The account's processes are gone by now (each case's own): what they and
  // the case left in the area goes too, for the cases that count its files.
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(AccountFolder(kAccount), ignored);
  }

  // A process of kAccount holding an auto-reset event and a counting semaphore
  // of its own namespace, `stem` + "Event" and `stem` + "Mux"; it then waits
  // for the event and ends with the semaphore's count (100 + count), or 1
  // when no set came.
  static ChildProcess AccountWaiting(const std::string& stem) {
    int ready[2];
    EXPECT_EQ(::pipe(ready), 0);
    UniqueFd read_end(ready[0]), write_end(ready[1]);
    ChildProcess child = ChildProcess::Fork([&]() -> int {
      read_end.reset();
      if (!BecomeAccount(kAccount)) return 2;
      NamedEvent event = NamedEvent::Create("Local\\" + stem + "Event", EventOptions{ResetMode::Auto, false});
      NamedSemaphore mux = NamedSemaphore::Create("Local\\" + stem + "Mux", SemaphoreOptions{0, 100});
      if (!event || !mux || ::write(write_end.get(), "x", 1) != 1) return 3;
      if (event.Wait(30000) != win::WAIT_OBJECT_0) return 1;
      int count = 0;
      while (mux.Wait(0) == win::WAIT_OBJECT_0) ++count;
      return 100 + count;
    });
    write_end.reset();
    char c = 0;
    EXPECT_EQ(::read(read_end.get(), &c, 1), 1) << "the account could not make its objects";
    return child;
  }
};

TEST_F(AccountObjectsTest, RootSignalsWhatTheAccountMadeAndTheAccountSeesIt) {
  ChildProcess account = AccountWaiting("Signalled");
  struct stat own {};
  ASSERT_EQ(::stat(AccountFolder(kAccount).c_str(), &own), 0);
  EXPECT_EQ(own.st_uid, kAccount);
  EXPECT_EQ(own.st_mode & 07777, 0700u);
  // The kinds are what the account made, or nothing opens.
  EXPECT_FALSE(AccountObject::Open(kAccount, "SignalledMux", kEvent));
  EXPECT_FALSE(AccountObject::Open(kAccount, "SignalledEvent", kSemaphore));
  EXPECT_FALSE(AccountObject::Open(kAccount, "Global\\SignalledEvent", kEvent));
  EXPECT_FALSE(AccountObject::Open(kStranger, "SignalledEvent", kEvent));
  AccountObject mux = AccountObject::Open(kAccount, "SignalledMux", kSemaphore);
  AccountObject event = AccountObject::Open(kAccount, "SignalledEvent", kEvent);
  ASSERT_TRUE(mux && event);
  EXPECT_FALSE(mux.Set());
  EXPECT_FALSE(event.Release(1));
  EXPECT_TRUE(mux.Release(3));
  EXPECT_TRUE(event.Set());
  EXPECT_EQ(account.Wait(std::chrono::seconds(30)), 103);
}

// Every way the account could put something else under an object's name, or
// make its folder reachable to others, is refused; a namespace folder another
// account made under the account's name is nobody's.
TEST_F(AccountObjectsTest, NothingButTheAccountsOwnSoundObjectOpens) {
  ChildProcess account = AccountWaiting("Model");
  const fs::path folder = AccountFolder(kAccount);
  const std::string sound_event = ReadFile(folder / "ModelEvent.obj");
  ASSERT_EQ(sound_event.size(), 32u);
  // Each placed object is held, as its maker's handle holds it, unless `held` is false.
  std::vector<UniqueFd> holders;
  const auto place = [&](const std::string& name, const std::string& bytes, uid_t owner, bool held = true) {
    const fs::path path = folder / (name + ".obj");
    std::ofstream(path, std::ios::binary) << bytes;
    EXPECT_EQ(::chown(path.c_str(), owner, owner), 0);
    if (held) {
      holders.emplace_back(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
      EXPECT_TRUE(ShareLiveness(holders.back().get()));
    }
    return path;
  };
  // A copy of a sound record that the account owns opens: the cases below differ from it in one thing.
  place("Copy", sound_event, kAccount);
  EXPECT_TRUE(AccountObject::Open(kAccount, "Copy", kEvent));
  // Nobody holds it: its maker ended, and the object is gone.
  place("Unheld", sound_event, kAccount, false);

  place("Linked", sound_event, kAccount);
  fs::create_hard_link(folder / "Linked.obj", folder / "SecondName.obj");
  place("Rootsown", sound_event, 0);
  fs::create_symlink(folder / "Copy.obj", folder / "Symbolic.obj");
  ASSERT_EQ(::lchown((folder / "Symbolic.obj").c_str(), kAccount, kAccount), 0);
  ASSERT_EQ(::mkfifo((folder / "Pipe.obj").c_str(), 0666), 0);
  ASSERT_EQ(::chown((folder / "Pipe.obj").c_str(), kAccount, kAccount), 0);
  // Sound records of the wrong flags: a lock token (whose token file root
  // would follow), a manual-reset event; and one rewritten without its check.
  const auto with_flags = [&](std::uint32_t flags, bool fix_check) {
    ObjectState record{};
    std::memcpy(&record, sound_event.data(), sizeof record);
    record.flags = flags;
    if (fix_check) record.check = RecordCheck(record);
    return std::string(reinterpret_cast<const char*>(&record), sizeof record);
  };
  place("LockToken", with_flags(kFlagLockToken, true), kAccount);
  place("ManualReset", with_flags(kFlagManualReset, true), kAccount);
  place("Rewritten", with_flags(kFlagManualReset, false), kAccount);
  place("Short", sound_event.substr(0, 16), kAccount);
  for (const char* name : {"Unheld", "Linked", "SecondName", "Rootsown", "Symbolic", "Pipe", "LockToken", "ManualReset",
                           "Rewritten", "Short", "Missing"}) {
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(AccountObject::Open(kAccount, name, kEvent)) << name;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << name;
  }

  // The folder open to the account's group: nothing in it is the account's alone.
  fs::permissions(folder, fs::perms::group_write, fs::perm_options::add);
  EXPECT_FALSE(AccountObject::Open(kAccount, "Copy", kEvent));
  fs::permissions(folder, fs::perms::group_write, fs::perm_options::remove);
  EXPECT_TRUE(AccountObject::Open(kAccount, "Copy", kEvent));
}

// The account's runtime folder decides whose its namespace is: only logind
// (root) makes it, so a folder of any other making is refused, by the
// account's own creates and by root's opens alike, and named.
TEST_F(AccountObjectsTest, ARuntimeFolderOfAnyOtherMakingIsRefusedAndNamed) {
  constexpr uid_t kOwner = kStranger + 100;
  const fs::path runtime = RuntimeFolder(kOwner);
  const fs::path users = runtime.parent_path();
  struct FolderCase {
    const char* what;
    std::function<void()> lay_out;
    const char* named;
  };
  const auto folder_of = [&](uid_t owner, fs::perms mode) {
    fs::create_directory(runtime);
    EXPECT_EQ(::chown(runtime.c_str(), owner, owner), 0);
    fs::permissions(runtime, mode);
  };
  const FolderCase cases[] = {
      {"missing", [] {}, "is missing: log in through a session that gives the account a runtime folder"},
      {"made by another account", [&] { folder_of(kStranger, fs::perms::owner_all); },
       "belongs to the account 65533, not to the account 65633"},
      {"open to its group", [&] { folder_of(kOwner, fs::perms::owner_all | fs::perms::group_all); },
       "may be written by accounts other than its owner"},
      {"a link to another account's folder",
       [&] {
         fs::create_directory(users / "elsewhere");
         EXPECT_EQ(::chown((users / "elsewhere").c_str(), kOwner, kOwner), 0);
         fs::permissions(users / "elsewhere", fs::perms::owner_all);
         fs::create_directory_symlink(users / "elsewhere", runtime);
       },
       "is a symbolic link"},
      {"in a parent others write",
       [&] {
         folder_of(kOwner, fs::perms::owner_all);
         fs::permissions(users, fs::perms::all | fs::perms::sticky_bit);
       },
       "may be written by accounts other than root"},
      // Written by nobody else, but the stranger may put anything in it.
      {"in a parent of another account's",
       [&] {
         folder_of(kOwner, fs::perms::owner_all);
         EXPECT_EQ(::chown(users.c_str(), kStranger, kStranger), 0);
       },
       "belongs to the account 65533, not to root"},
  };
  for (const FolderCase& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(runtime);
    fs::remove_all(users / "elsewhere");
    ASSERT_EQ(::chown(users.c_str(), 0, 0), 0);
    fs::permissions(users, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
    c.lay_out();
    // Root's service opening the account's objects.
    OwnFolderProblem problem;
    EXPECT_FALSE(OpenAccountsOwnFolder(kOwner, problem));
    EXPECT_NE(problem.text.find(c.named), std::string::npos) << problem.text;
    EXPECT_FALSE(AccountObject::Open(kOwner, "Anything", kEvent));
    // The account's own application making them.
    const pw::testing::ChildReport said = pw::testing::ForkForText(
        [&](std::string& why) -> int {
          if (!BecomeAccount(kOwner)) return 2;
          if (NamedEvent::Create("Local\\Mine", EventOptions{}).IsValid()) return 3;
          OwnFolderProblem own;
          if (OpenOwnFolder(own)) return 4;
          why = own.text;
          return 0;
        },
        std::chrono::seconds(30));
    EXPECT_EQ(said.status, 0);
    EXPECT_NE(said.text.find(c.named), std::string::npos) << said.text;
    EXPECT_NE(said.text.find(users.string()), std::string::npos) << said.text;
  }
  fs::remove_all(runtime);
  fs::remove_all(users / "elsewhere");
  EXPECT_EQ(::chown(users.c_str(), 0, 0), 0);
  fs::permissions(users, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                             fs::perms::others_read | fs::perms::others_exec);
}

// The runtime folder looked at is not necessarily the one opened: its entry
// swapped for another account's folder in between (one holding a folder of
// the account's, made while that account let it in) is refused at the open.
TEST_F(AccountObjectsTest, ARuntimeFolderSwappedBetweenTheLookAndTheOpenIsRefused) {
  const fs::path runtime = RuntimeFolder(kAccount);
  const fs::path decoy = runtime.parent_path() / "decoy";
  const auto folder_of = [](const fs::path& folder, uid_t owner) {
    fs::create_directory(folder);
    EXPECT_EQ(::chown(folder.c_str(), owner, owner), 0);
    fs::permissions(folder, fs::perms::owner_all);
  };
  folder_of(AccountFolder(kAccount), kAccount);
  folder_of(decoy, kStranger);
  folder_of(decoy / "pw5150", kAccount);
  struct stat own {};
  ASSERT_EQ(::stat(AccountFolder(kAccount).c_str(), &own), 0);

  std::atomic<bool> stop{false};
  std::thread swapper([&] {
    while (!stop) ::renameat2(AT_FDCWD, runtime.c_str(), AT_FDCWD, decoy.c_str(), RENAME_EXCHANGE);
  });
  // Until the swap has fallen between the look and the open once: without the
  // check there, that open lets the decoy through. On a machine whose cores
  // are all busy it falls there about once in two seconds.
  const std::string refused_at_the_open = "the runtime folder " + runtime.string() + " is not the account 65534's";
  int tries = 0;
  bool refused = false;
  bool decoy_opened = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!refused && !decoy_opened && std::chrono::steady_clock::now() < deadline) {
    ++tries;
    OwnFolderProblem problem;
    const std::optional<OwnFolder> opened = OpenAccountsOwnFolder(kAccount, problem);
    struct stat info {};
    decoy_opened = opened && (::fstat(opened->fd.get(), &info) != 0 || info.st_ino != own.st_ino ||
                              info.st_dev != own.st_dev);
    refused = !opened && problem.text == refused_at_the_open;
  }
  stop = true;
  swapper.join();
  struct stat now {};
  if (::stat(runtime.c_str(), &now) == 0 && now.st_uid != kAccount) {
    ASSERT_EQ(::renameat2(AT_FDCWD, runtime.c_str(), AT_FDCWD, decoy.c_str(), RENAME_EXCHANGE), 0);
  }
  EXPECT_FALSE(decoy_opened) << "the other account's folder was opened as the account's, at try " << tries;
  EXPECT_TRUE(refused || decoy_opened) << "in 60 s and " << tries
                                       << " tries the swap never fell between the look and the open";
}

// What the account does to an object root opens neither crashes root nor
// holds it up: every lock of its file held alone, then the file cut.
TEST_F(AccountObjectsTest, ACutOrLockedObjectFileCostsRootNothing) {
  ChildProcess account = AccountWaiting("Hostile");
  const fs::path file = AccountFolder(kAccount) / "Held.obj";
  std::ofstream(file, std::ios::binary) << ReadFile(AccountFolder(kAccount) / "HostileEvent.obj");
  ASSERT_EQ(::chown(file.c_str(), kAccount, kAccount), 0);
  UniqueFd held(::open(file.c_str(), O_RDWR | O_CLOEXEC));
  ASSERT_TRUE(held.valid());
  ASSERT_EQ(::flock(held.get(), LOCK_EX | LOCK_NB), 0);
  ASSERT_TRUE(HoldLivenessAlone(held.get()));
  const auto start = std::chrono::steady_clock::now();
  AccountObject event = AccountObject::Open(kAccount, "Held", kEvent);
  ASSERT_TRUE(event);
  EXPECT_TRUE(event.Set());
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
#if !defined(__i386__)
  // qemu-user, which runs the 32-bit tests here, ends the process on a bus
  // error instead of delivering it.
  ASSERT_EQ(::truncate(file.c_str(), 0), 0);
  event.Set();  // the record reads as broken here; no SIGBUS
#endif
}

}  // namespace
}  // namespace pw::platform::sync
