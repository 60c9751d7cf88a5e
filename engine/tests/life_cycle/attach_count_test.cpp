// The attach count shared between the processes that load the engine.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "life_cycle/attach_count.h"
#include "platform/own_folder.h"
#include "platform/root.h"
#include "platform/unique_fd.h"
#include "testing/child_process.h"
#include "testing/login_seat.h"

namespace pw::engine {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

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
    // A forked child inherits the parent's attachment but has no entry of its
    // own: it counts itself beside its parent, and leaves no count behind.
    if (AttachCount() != 2) return 9;
    DetachProcess();
    if (AttachCount() != 1) return 10;
    AttachProcess();
    if (!Signal(attached.write) || !Await(done.read)) return 11;
    DetachProcess();
    return 0;
  });
  attached.write.reset();  // a child that fails first reads as the end, not as a wait
  ASSERT_TRUE(Await(attached.read)) << "the child ended with " << child.Wait(60s).value_or(-1);
  EXPECT_EQ(AttachCount(), 2);
  ASSERT_TRUE(Signal(done.write));
  EXPECT_EQ(child.Wait(60s), 0);
  EXPECT_EQ(AttachCount(), 1);

  DetachProcess();
  EXPECT_EQ(AttachCount(), 0);
}

// What the shared count is kept in: a file, or the entries of a folder.
fs::path SharedCount() { return platform::EnsureAreaFolder(platform::Area::Objects) / "PW5150.Shared"; }
std::vector<fs::path> SharedCountFiles() {
  // Another account may not even look into it.
  std::vector<fs::path> files;
  std::error_code failure;
  if (fs::is_directory(SharedCount(), failure)) {
    for (fs::directory_iterator item(SharedCount(), failure), end; !failure && item != end; item.increment(failure)) {
      files.push_back(item->path());
    }
  } else if (fs::exists(SharedCount(), failure)) {
    files.push_back(SharedCount());
  }
  return files;
}

// The objects area of an installed system, which every account may enter.
void OpenObjectsAreaToAll() {
  const auto open_to_all = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                           fs::perms::others_read | fs::perms::others_exec;
  const fs::path area = platform::EnsureAreaFolder(platform::Area::Objects);
  fs::permissions(area.parent_path(), open_to_all);
  fs::permissions(area, open_to_all);
}

// Runs `vandalise` as another account in a child that then stays, holding
// whatever it opened, until the result goes.
testing::ChildProcess AsAnotherAccount(const std::function<void()>& vandalise) {
  PipePair ready;
  auto child = testing::ChildProcess::Fork([&] {
    if (::setresgid(65534, 65534, 65534) != 0 || ::setresuid(65534, 65534, 65534) != 0) return 10;
    vandalise();
    if (!Signal(ready.write)) return 11;
    ::pause();
    return 0;
  });
  ready.write.reset();  // a child that fails first reads as the end, not as a wait
  EXPECT_TRUE(Await(ready.read));
  return child;
}

// Locks every file of the count that it can open, as long as it lives.
void HoldEveryLock() {
  for (const fs::path& file : SharedCountFiles()) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) ::flock(fd, LOCK_SH | LOCK_NB);
  }
}

// The count a process that loads the engine now sees.
int CountSeenByANewProcess() {
  auto loader = testing::ChildProcess::Fork([] {
    DetachProcess();  // the parent's attachment, inherited, is not this process's
    AttachProcess();
    const int count = AttachCount();
    DetachProcess();
    return count;
  });
  return loader.Wait(60s).value_or(-1);
}

// Another account once stalled every load for 2 s by holding the count's lock,
// and made the count wrong for good by writing into it.
TEST(AttachCount, AnotherAccountCanNeitherStallNorMiscountIt) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another account";
  OpenObjectsAreaToAll();
  AttachProcess();
  ASSERT_EQ(AttachCount(), 1);
  struct Vandalism {
    const char* what;
    std::function<void()> act;
  } cases[] = {
      {"holds every lock", HoldEveryLock},
      {"writes ones into every file",
       [] {
         const std::vector<unsigned char> ones(8, 0xFF);
         for (const fs::path& file : SharedCountFiles()) {
           platform::UniqueFd fd(::open(file.c_str(), O_WRONLY | O_CLOEXEC));
           if (fd.valid() && ::pwrite(fd.get(), ones.data(), ones.size(), 0) < 0) continue;
         }
       }},
      {"cuts every file",
       [] {
         for (const fs::path& file : SharedCountFiles()) ::truncate(file.c_str(), 0);
       }},
      {"adds held entries that name other accounts' live processes",
       [] {
         if (std::error_code failure; !fs::is_directory(SharedCount(), failure)) return;
         for (const pid_t pid : {::getppid(), pid_t{1}}) {
           const fs::path fake = SharedCount() / (std::to_string(pid) + ".0");
           const int fd = ::open(fake.c_str(), O_RDONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
           if (fd >= 0) ::flock(fd, LOCK_EX | LOCK_NB);
         }
       }},
  };
  for (const Vandalism& vandalism : cases) {
    SCOPED_TRACE(vandalism.what);
    testing::ChildProcess vandal = AsAnotherAccount(vandalism.act);
    EXPECT_EQ(CountSeenByANewProcess(), 2);
    EXPECT_EQ(AttachCount(), 1);
  }
  DetachProcess();
  EXPECT_EQ(AttachCount(), 0);
}

// A process killed with the engine loaded never gave its count back, and
// another account holding what it left could keep it counted.
TEST(AttachCount, AProcessThatEndedWithoutDetachingIsNotCounted) {
  AttachProcess();
  PipePair attached;
  auto killed = testing::ChildProcess::Fork([&] {
    DetachProcess();
    AttachProcess();
    if (!Signal(attached.write)) return 11;
    ::pause();
    return 0;
  });
  ASSERT_TRUE(Await(attached.read));
  EXPECT_EQ(AttachCount(), 2);
  killed.Kill();
  std::optional<testing::ChildProcess> holder;
  if (::geteuid() == 0) {
    OpenObjectsAreaToAll();
    holder.emplace(AsAnotherAccount(HoldEveryLock));
  }
  EXPECT_EQ(AttachCount(), 1);
  DetachProcess();
  EXPECT_EQ(AttachCount(), 0);
}


// The count's folders of an installed system: root's in the objects area, which
// every account enters (as /run/pw5150, 1777), or root's own folder there; an
// ordinary account's in its own folder of its runtime folder.
fs::path RootsCount() { return platform::EnsureAreaFolder(platform::Area::Objects) / "PW5150.Shared"; }
fs::path OwnCountOf(uid_t uid) {
  if (uid == 0) return platform::EnsureAreaFolder(platform::Area::Objects) / "user-0" / "PW5150.Shared";
  return platform::RuntimeFolder(uid) / "pw5150" / "PW5150.Shared";
}

void ShareObjectsAreaAsInstalled() {
  const fs::path area = platform::EnsureAreaFolder(platform::Area::Objects);
  fs::permissions(area.parent_path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                          fs::perms::others_read | fs::perms::others_exec);
  fs::permissions(area, fs::perms::all | fs::perms::sticky_bit);
  // The account is logged in: logind made its runtime folder.
  testing::MakeRuntimeFolder(65534);
}

// The owners of the entries in `folder`, one per entry.
std::vector<uid_t> EntryOwners(const fs::path& folder) {
  std::vector<uid_t> owners;
  std::error_code failure;
  for (fs::directory_iterator item(folder, failure), end; !failure && item != end; item.increment(failure)) {
    struct stat info {};
    if (::lstat(item->path().c_str(), &info) == 0) owners.push_back(info.st_uid);
  }
  return owners;
}

// An ordinary account's process that loads the engine and stays until the
// result goes; its exit code tells the count it saw (64 + count), or that
// setting up failed (below 64).
struct AccountsLoader {
  std::optional<testing::ChildProcess> process;
  PipePair done;
};
std::unique_ptr<AccountsLoader> LoadAsAnotherAccount(int& count_seen) {
  auto loader = std::make_unique<AccountsLoader>();
  PipePair attached;
  PipePair& done = loader->done;
  loader->process.emplace(testing::ChildProcess::Fork([&attached, &done] {
    DetachProcess();  // the parent's attachment, inherited, is not this process's
    if (::setresgid(65534, 65534, 65534) != 0 || ::setresuid(65534, 65534, 65534) != 0) return 10;
    AttachProcess();
    const int count = AttachCount();
    if (::write(attached.write.get(), &count, sizeof count) != sizeof count || !Await(done.read)) return 11;
    DetachProcess();
    return 0;
  }));
  attached.write.reset();  // a child that fails before it writes reads as the end, not as a wait
  count_seen = -1;
  EXPECT_EQ(::read(attached.read.get(), &count_seen, sizeof count_seen), static_cast<ssize_t>(sizeof count_seen));
  return loader;
}

// After an ordinary account's scan the count was that account's, and root's
// service copy then wrote its entry into it. Each account now counts its own
// processes in a folder of its own; root acts on no entry another account made.
TEST(AttachCount, EachAccountCountsItsOwnProcessesApart) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another account";
  ShareObjectsAreaAsInstalled();
  struct Case {
    const char* what;
    bool account_first;
    bool account_made_roots_name;  // as the earlier layout let it
  } cases[] = {
      {"root first", false, false},
      {"the account first", true, false},
      {"the account made a folder under the count's name", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(RootsCount());
    fs::remove_all(OwnCountOf(65534));
    fs::remove_all(OwnCountOf(0));
    if (c.account_made_roots_name) {
      fs::create_directory(RootsCount());
      fs::permissions(RootsCount(), fs::perms::all | fs::perms::sticky_bit);
      ASSERT_EQ(::chown(RootsCount().c_str(), 65534, 65534), 0);
    }
    int account_count = -1;
    std::unique_ptr<AccountsLoader> account;
    if (c.account_first) account = LoadAsAnotherAccount(account_count);
    AttachProcess();
    if (!c.account_first) account = LoadAsAnotherAccount(account_count);

    EXPECT_EQ(account_count, 1) << "the account counts its own process alone";
    EXPECT_EQ(AttachCount(), 1) << "root counts its own process alone";
    for (const uid_t owner : EntryOwners(OwnCountOf(65534))) EXPECT_EQ(owner, 65534u);
    EXPECT_EQ(EntryOwners(OwnCountOf(65534)).size(), 1u);
    if (c.account_made_roots_name) {
      EXPECT_TRUE(EntryOwners(RootsCount()).empty()) << "root wrote into the account's folder";
      EXPECT_EQ(EntryOwners(OwnCountOf(0)).size(), 1u) << "root keeps its count in its own folder instead";
    } else {
      EXPECT_EQ(EntryOwners(RootsCount()), std::vector<uid_t>{0});
      struct stat info {};
      ASSERT_EQ(::lstat(RootsCount().c_str(), &info), 0);
      EXPECT_EQ(info.st_mode & 07777, 0700u) << "no other account enters root's count";
    }

    ASSERT_TRUE(Signal(account->done.write));
    EXPECT_EQ(account->process->Wait(60s), 0);
    DetachProcess();
    EXPECT_EQ(AttachCount(), 0);
  }
}

// An account without a runtime folder (no login session) has no folder of
// its own: it keeps no shared count, and nothing of its lands in the shared
// objects area, where another account could have made the folder first. A
// process of it that has the engine loaded still counts itself.
TEST(AttachCount, AnAccountWithoutARuntimeFolderCountsItsProcessAndKeepsNothing) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another account";
  ShareObjectsAreaAsInstalled();
  fs::remove_all(platform::RuntimeFolder(65534));
  int account_count = -1;
  std::unique_ptr<AccountsLoader> account = LoadAsAnotherAccount(account_count);
  EXPECT_EQ(account_count, 1);
  const std::vector<uid_t> owners = EntryOwners(platform::EnsureAreaFolder(platform::Area::Objects));
  EXPECT_EQ(std::count(owners.begin(), owners.end(), 65534u), 0) << "the account kept something in the objects area";
  ASSERT_TRUE(Signal(account->done.write));
  EXPECT_EQ(account->process->Wait(60s), 0);
}

}  // namespace
}  // namespace pw::engine
