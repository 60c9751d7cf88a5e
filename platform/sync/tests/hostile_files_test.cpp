// Object files another account may write: cutting them crashes nobody, holding their locks stalls nobody.
#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <unistd.h>

#include "platform/root.h"
#include "platform/sync/last_error.h"
#include "platform/sync/named_event.h"
#include "platform/sync/named_semaphore.h"
#include "platform/unique_fd.h"
#include "platform/win_error.h"

namespace pw::platform::sync {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

std::filesystem::path GlobalFolder() { return EnsureAreaFolder(Area::Objects) / "global"; }

// Cuts every object file of the global namespace to nothing, as another account may.
void TruncateObjectFiles() {
  int cut = 0;
  for (const auto& entry : std::filesystem::directory_iterator(GlobalFolder())) {
    if (entry.path().extension() != ".obj") continue;
    ASSERT_EQ(::truncate(entry.path().c_str(), 0), 0);
    ++cut;
  }
  ASSERT_GT(cut, 0);
}

TEST(HostileObjectFiles, CutLockFilesCrashNoHolder) {
  EventOptions lock_options{ResetMode::Auto, true};
  lock_options.lock_like = true;
  NamedEvent lock = NamedEvent::Create("Global\\HostileLock", lock_options);
  NamedEvent other_lock = NamedEvent::Open("Global\\HostileLock");
  NamedSemaphore mutex = NamedSemaphore::Create("Global\\HostileMutex", SemaphoreOptions{1, 1});
  ASSERT_TRUE(lock.IsValid() && other_lock.IsValid() && mutex.IsValid());
  TruncateObjectFiles();

  // The lock still excludes: its holder's file lock, not the cut record, decides who holds it.
  EXPECT_EQ(lock.Wait(0), win::WAIT_OBJECT_0);
  EXPECT_EQ(other_lock.Wait(0), win::WAIT_TIMEOUT);
  EXPECT_TRUE(lock.Set());
  EXPECT_EQ(other_lock.Wait(1000), win::WAIT_OBJECT_0);
  EXPECT_TRUE(other_lock.Set());
  EXPECT_EQ(mutex.Wait(0), win::WAIT_OBJECT_0);
  EXPECT_TRUE(mutex.Release(1));
  // A handle opened after the cut finds the record unreadable and says so.
  EXPECT_FALSE(NamedEvent::Open("Global\\HostileLock").IsValid());
}

TEST(HostileObjectFiles, CutSharedRecordsCrashNoMapper) {
#if defined(__i386__)
  // qemu-user, which runs the 32-bit tests here, ends the process on a bus
  // error instead of delivering it; a 32-bit kernel delivers it as a 64-bit one does.
  GTEST_SKIP() << "bus errors are not delivered under the emulator";
#endif
  NamedEvent plain = NamedEvent::Create("Global\\HostilePlain", EventOptions{ResetMode::Manual, false});
  NamedSemaphore counter = NamedSemaphore::Create("Global\\HostileCount", SemaphoreOptions{1, 3});
  ASSERT_TRUE(plain.IsValid() && counter.IsValid());
  TruncateObjectFiles();
  // Every use after the cut returns (what it answers no longer matters).
  plain.Set();
  plain.Reset();
  plain.Wait(0);
  counter.Wait(0);
  counter.Release(1);
}

// Holds a file's lock as another account's process may, for as long as it lives.
class HeldLock {
 public:
  explicit HeldLock(const std::filesystem::path& file)
      : fd_(::open(file.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0666)) {
    held_ = fd_.valid() && ::flock(fd_.get(), LOCK_EX | LOCK_NB) == 0;
  }
  bool held() const { return held_; }

 private:
  UniqueFd fd_;
  bool held_ = false;
};

// A leftover object file (its last holder gone) that another account keeps locked.
void LeaveObjectFile(const char* name, const std::filesystem::path& file) {
  std::string record;
  {
    NamedEvent event = NamedEvent::Create(name, EventOptions{});
    ASSERT_TRUE(event.IsValid());
    UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_TRUE(fd.valid());
    record.resize(64);
    record.resize(static_cast<std::size_t>(::read(fd.get(), record.data(), record.size())));
  }
  UniqueFd fd(::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
  ASSERT_TRUE(fd.valid());
  ASSERT_EQ(::write(fd.get(), record.data(), record.size()), static_cast<ssize_t>(record.size()));
}

TEST(HostileObjectFiles, HeldLocksStallNobodyForLong) {
  LeaveObjectFile("Global\\HostileHeld", GlobalFolder() / "HostileHeld.obj");
  struct Case {
    const char* what;
    std::filesystem::path file;
  } cases[] = {
      {"folder lock", GlobalFolder() / ".lock"},
      {"object file", GlobalFolder() / "HostileHeld.obj"},
  };
  for (const Case& held_case : cases) {
    SCOPED_TRACE(held_case.what);
    ASSERT_TRUE(std::filesystem::exists(held_case.file));
    HeldLock held(held_case.file);
    ASSERT_TRUE(held.held());
    const auto start = steady_clock::now();
    NamedEvent opened = NamedEvent::Open("Global\\HostileHeld");
    EXPECT_FALSE(opened.IsValid());
    EXPECT_EQ(LastError(), win::ERROR_SEM_TIMEOUT);
    EXPECT_LT(steady_clock::now() - start, milliseconds(30000));
  }
}

}  // namespace
}  // namespace pw::platform::sync
