// The attach count shared between the processes that load the engine.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "life_cycle/attach_count.h"
#include "platform/root.h"
#include "platform/unique_fd.h"
#include "testing/child_process.h"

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

// What the shared count is kept in: a file, or the entries of a folder.
fs::path SharedCount() { return platform::EnsureAreaFolder(platform::Area::Objects) / "PW5150.Shared"; }
std::vector<fs::path> SharedCountFiles() {
  std::vector<fs::path> files;
  if (fs::is_directory(SharedCount())) {
    for (const auto& entry : fs::directory_iterator(SharedCount())) files.push_back(entry.path());
  } else if (fs::exists(SharedCount())) {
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
         if (!fs::is_directory(SharedCount())) return;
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

}  // namespace
}  // namespace pw::engine
