// Object files another account may write or read: cutting them crashes nobody, holding their locks stalls nobody.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <future>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/root.h"
#include "testing/child_process.h"
#include "platform/sync/kept_object.h"
#include "platform/sync/last_error.h"
#include "platform/sync/named_event.h"
#include "platform/sync/named_semaphore.h"
#include "platform/sync/wait.h"
#include "platform/unique_fd.h"
#include "platform/win_error.h"

namespace pw::platform::sync {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

std::filesystem::path GlobalFolder() { return EnsureAreaFolder(Area::Objects) / "global"; }

// One look at every object of the global namespace: those whose holders are
// gone go, so that the tests after this one find the folder as they left it.
void SweepDeadObjects() {
  std::vector<std::string> stems;
  for (const auto& entry : std::filesystem::directory_iterator(GlobalFolder())) {
    if (entry.path().extension() == ".obj") stems.push_back(entry.path().stem().string());
  }
  for (const std::string& stem : stems) NamedEvent::Open("Global\\" + stem);
}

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

// The record lock of the open file `fd` over the whole file, as any process may ask for it.
bool RecordLock(int fd, short type) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  return ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

// Takes every lock a process may take on the open file `fd`, alone where it
// may (`alone`), else shared: its file lock and its record lock. Whether both
// are held alone.
bool TakeEveryLock(int fd, bool alone) {
  const bool file_lock = alone && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
  if (!file_lock) ::flock(fd, LOCK_SH | LOCK_NB);  // a failed conversion may have let go of the shared one
  const bool record_lock = alone && RecordLock(fd, F_WRLCK);
  if (!record_lock) RecordLock(fd, F_RDLCK);
  return file_lock && record_lock;
}

// Opens a file for writing where the account may, else for reading.
UniqueFd OpenAsFarAsAllowed(const std::filesystem::path& file) {
  UniqueFd fd(::open(file.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC));
  return fd.valid() ? std::move(fd) : UniqueFd(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
}

// Holds every lock of a file alone, as another account's process that may
// write it may, for as long as it lives.
class HeldLock {
 public:
  explicit HeldLock(const std::filesystem::path& file) : fd_(::open(file.c_str(), O_RDWR | O_CLOEXEC)) {
    held_ = fd_.valid() && TakeEveryLock(fd_.get(), true);
  }
  bool held() const { return held_; }

 private:
  UniqueFd fd_;
  bool held_ = false;
};

// A leftover object file (its last holder gone) that every account may write,
// so that another account may keep it locked.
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
  ASSERT_EQ(::fchmod(fd.get(), 0666), 0);  // whatever the umask
  ASSERT_EQ(::write(fd.get(), record.data(), record.size()), static_cast<ssize_t>(record.size()));
}

TEST(HostileObjectFiles, AHeldObjectFileStallsNobodyForLong) {
  LeaveObjectFile("Global\\HostileHeld", GlobalFolder() / "HostileHeld.obj");
  {
    HeldLock held(GlobalFolder() / "HostileHeld.obj");
    ASSERT_TRUE(held.held());
    const auto start = steady_clock::now();
    // The holder keeps the object alive, as a handle of its own would.
    NamedEvent opened = NamedEvent::Open("Global\\HostileHeld");
    EXPECT_TRUE(opened.IsValid()) << LastError();
    EXPECT_LT(steady_clock::now() - start, milliseconds(30000));
  }
  SweepDeadObjects();
}

// A handle opened while another account held the file exclusively counts as a
// holder once that account lets go: another handle's last close leaves the object.
TEST(HostileObjectFiles, AHandleOpenedPastAHeldLockKeepsItsObjectOnceTheLockIsFree) {
  LeaveObjectFile("Global\\HostilePast", GlobalFolder() / "HostilePast.obj");
  std::optional<NamedEvent> opened;
  {
    HeldLock held(GlobalFolder() / "HostilePast.obj");
    ASSERT_TRUE(held.held());
    opened.emplace(NamedEvent::Open("Global\\HostilePast"));
    ASSERT_TRUE(opened->IsValid()) << LastError();
  }
  EXPECT_TRUE(opened->Set());
  NamedEvent::Open("Global\\HostilePast");  // opened and closed at once
  NamedEvent again = NamedEvent::Open("Global\\HostilePast");
  ASSERT_TRUE(again.IsValid()) << LastError();
  EXPECT_EQ(again.Wait(0), win::WAIT_OBJECT_0);
}

// Every account once took one lock over the shared folder to make, open or
// remove any object in it: another account holding it failed every create and
// open of the stack (ERROR_SEM_TIMEOUT after 5 s) for as long as it held it.
TEST(HostileObjectFiles, NoLockOfAnotherAccountStallsCreatesOpensOrRemovals) {
  NamedEvent folder_maker = NamedEvent::Create("Global\\HostileFirst", EventOptions{});
  ASSERT_TRUE(folder_maker.IsValid());
  const bool root = ::geteuid() == 0;
  if (root) {
    namespace fs = std::filesystem;
    const auto open_to_all = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                             fs::perms::others_read | fs::perms::others_exec;
    fs::permissions(AreaFolder(Area::Objects).parent_path(), open_to_all);
    fs::permissions(AreaFolder(Area::Objects), open_to_all);
  }
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  UniqueFd ready_read(ready[0]), ready_write(ready[1]);
  // Holds every lock in the shared folder that it can make or open, the old folder lock among them.
  pw::testing::ChildProcess other = pw::testing::ChildProcess::Fork([&]() -> int {
    if (root && (::setresgid(65534, 65534, 65534) != 0 || ::setresuid(65534, 65534, 65534) != 0)) return 10;
    std::vector<UniqueFd> held;
    held.emplace_back(::open((GlobalFolder() / ".lock").c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0666));
    for (const auto& entry : std::filesystem::directory_iterator(GlobalFolder())) {
      held.push_back(OpenAsFarAsAllowed(entry.path()));
    }
    for (const UniqueFd& fd : held) {
      if (fd.valid()) TakeEveryLock(fd.get(), true);
    }
    if (::write(ready_write.get(), "x", 1) != 1) return 11;
    for (;;) ::pause();
  });
  char c = 0;
  ASSERT_EQ(::read(ready_read.get(), &c, 1), 1);

  {
    NamedEvent made = NamedEvent::Create("Global\\HostileNew", EventOptions{ResetMode::Manual, false});
    ASSERT_TRUE(made.IsValid()) << LastError();
    EXPECT_EQ(LastError(), win::ERROR_SUCCESS);
    NamedSemaphore lock = NamedSemaphore::Create("Global\\HostileNewLock", SemaphoreOptions{1, 1});
    ASSERT_TRUE(lock.IsValid()) << LastError();
    NamedEvent opened = NamedEvent::Open("Global\\HostileNew");
    ASSERT_TRUE(opened.IsValid()) << LastError();
    EXPECT_TRUE(opened.Set());
    EXPECT_EQ(made.Wait(0), win::WAIT_OBJECT_0);
    EXPECT_EQ(lock.Wait(0), win::WAIT_OBJECT_0);
    EXPECT_TRUE(lock.Release(1));
  }
  // Their last handles removed them.
  EXPECT_FALSE(std::filesystem::exists(GlobalFolder() / "HostileNew.obj"));
  EXPECT_FALSE(std::filesystem::exists(GlobalFolder() / "HostileNewLock.obj"));
  EXPECT_FALSE(NamedEvent::Open("Global\\HostileNew").IsValid());
  EXPECT_EQ(LastError(), win::ERROR_FILE_NOT_FOUND);
}

}  // namespace
}  // namespace pw::platform::sync

namespace pw::platform::sync {
namespace {

// A live object's record that another process rewrote or cut once failed every
// later create of the object (the device semaphore: every later connection)
// until its holder went. Its next create now writes it anew.
TEST(HostileObjectFiles, ADamagedRecordOfALiveLockIsRebuiltByItsNextCreate) {
  struct Damage {
    const char* what;
    std::vector<unsigned char> bytes;
  } damages[] = {
      {"ones", std::vector<unsigned char>(32, 0xFF)},
      {"zeros", std::vector<unsigned char>(32, 0)},
      {"cut", {}},
      {"flags rewritten", {}},
  };
  for (const Damage& damage : damages) {
    SCOPED_TRACE(damage.what);
    NamedSemaphore holder = NamedSemaphore::Create("Global\\PW5150LLD_DAMAGED", SemaphoreOptions{1, 1});
    ASSERT_TRUE(holder.IsValid());
    ASSERT_EQ(holder.Wait(0), win::WAIT_OBJECT_0);
    const auto file = GlobalFolder() / "PW5150LLD_DAMAGED.obj";
    pw::testing::ChildProcess vandal = pw::testing::ChildProcess::Fork([&]() -> int {
      UniqueFd fd(::open(file.c_str(), O_RDWR | O_CLOEXEC));
      if (!fd.valid() || ::ftruncate(fd.get(), 0) != 0) return 1;
      if (std::string(damage.what) == "flags rewritten") {
        // A well-formed semaphore record whose lock flag is gone: it would read as a counting semaphore.
        const std::uint32_t record[8] = {0x4F535750u, 1, 2, 0, 0, 1, 0, 0};
        return ::pwrite(fd.get(), record, sizeof(record), 0) == sizeof(record) ? 0 : 2;
      }
      return ::pwrite(fd.get(), damage.bytes.data(), damage.bytes.size(), 0) ==
                     static_cast<ssize_t>(damage.bytes.size()) ? 0 : 3;
    });
    ASSERT_EQ(vandal.Wait(milliseconds(10000)), 0);

    NamedSemaphore next = NamedSemaphore::Create("Global\\PW5150LLD_DAMAGED", SemaphoreOptions{1, 1});
    ASSERT_TRUE(next.IsValid()) << LastError();
    EXPECT_EQ(LastError(), win::ERROR_ALREADY_EXISTS);
    // Still the one lock: held by the first, free for the next once given back.
    EXPECT_EQ(next.Wait(0), win::WAIT_TIMEOUT);
    EXPECT_TRUE(holder.Release(1));
    EXPECT_EQ(next.Wait(0), win::WAIT_OBJECT_0);
    EXPECT_TRUE(next.Release(1));
  }
}

// A root process once removed another account's live lock under its name and
// made its own beside it: two processes drove one scanner. Every account may
// take root's lock (its file gives them that right) and root then waits like
// any other taker, until the holder lets go or dies.
TEST(HostileObjectFiles, RootWaitsForALockAnotherAccountHolds) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another account";
  EventOptions access{ResetMode::Auto, true};
  access.lock_like = true;
  NamedEvent event = NamedEvent::Create("Global\\PW5150_ACCESS", access);
  NamedSemaphore device = NamedSemaphore::Create("Global\\PW5150LLD_ROOT", SemaphoreOptions{1, 1});
  ASSERT_TRUE(event.IsValid() && device.IsValid());
  namespace fs = std::filesystem;
  const auto open_to_all = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                           fs::perms::others_read | fs::perms::others_exec;
  fs::permissions(AreaFolder(Area::Objects).parent_path(), open_to_all);
  fs::permissions(AreaFolder(Area::Objects), open_to_all);
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  UniqueFd ready_read(ready[0]), ready_write(ready[1]);
  pw::testing::ChildProcess other = pw::testing::ChildProcess::Fork([&]() -> int {
    if (::setresgid(65534, 65534, 65534) != 0 || ::setresuid(65534, 65534, 65534) != 0) return 10;
    NamedEvent taken_event = NamedEvent::Create("Global\\PW5150_ACCESS", access);
    NamedSemaphore taken_device = NamedSemaphore::Create("Global\\PW5150LLD_ROOT", SemaphoreOptions{1, 1});
    if (!taken_event.IsValid() || !taken_device.IsValid() || LastError() != win::ERROR_ALREADY_EXISTS) return 11;
    // Taken through files it may only read: nothing it writes could change what root's locks are.
    for (const auto& entry : std::filesystem::directory_iterator(GlobalFolder())) {
      if (UniqueFd(::open(entry.path().c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)).valid() || errno != EACCES) return 14;
    }
    if (taken_event.Wait(0) != win::WAIT_OBJECT_0 || taken_device.Wait(0) != win::WAIT_OBJECT_0) return 12;
    if (::write(ready_write.get(), "x", 1) != 1) return 13;
    for (;;) ::pause();
  });
  char c = 0;
  ASSERT_EQ(::read(ready_read.get(), &c, 1), 1);
  // Root's next create opens the same objects and waits, whatever its account.
  NamedSemaphore again = NamedSemaphore::Create("Global\\PW5150LLD_ROOT", SemaphoreOptions{1, 1});
  ASSERT_TRUE(again.IsValid());
  EXPECT_EQ(LastError(), win::ERROR_ALREADY_EXISTS);
  EXPECT_EQ(again.Wait(200), win::WAIT_TIMEOUT);
  EXPECT_EQ(event.Wait(200), win::WAIT_TIMEOUT);
  other.Kill();
  EXPECT_EQ(again.Wait(5000), win::WAIT_OBJECT_0);
  EXPECT_EQ(event.Wait(5000), win::WAIT_OBJECT_0);
}

}  // namespace
}  // namespace pw::platform::sync

namespace pw::platform::sync {
namespace {

// Another account that took the lock of every object file it could open made
// each later open of a root service's objects wait 5 s and fail for as long as
// it held them: the device's lock, the access event, the events clients wait on.
TEST(HostileObjectFiles, AnotherAccountsLocksStallNoOpenOfARootServicesObjects) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another account";
  EventOptions access{ResetMode::Auto, true};
  access.lock_like = true;
  EventOptions online{ResetMode::Manual, false};
  online.rights = SignalRights::OwnerOnly;
  namespace fs = std::filesystem;
  const auto open_to_all = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                           fs::perms::others_read | fs::perms::others_exec;
  fs::permissions(AreaFolder(Area::Objects).parent_path(), open_to_all);
  (void)GlobalFolder();
  fs::permissions(AreaFolder(Area::Objects), open_to_all);

  for (const int hold : {LOCK_EX, LOCK_SH}) {
    SCOPED_TRACE(hold == LOCK_EX ? "exclusive" : "shared");
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    UniqueFd ready_read(ready[0]), ready_write(ready[1]);
    // Keeps every file in the shared folder that it can open, new ones too (for
    // writing where it may), and its locks: shared while the objects' holders
    // share them, alone once they are gone wherever it may, so that their last
    // close leaves the file for the next open to find.
    pw::testing::ChildProcess other = pw::testing::ChildProcess::Fork([&]() -> int {
      if (::setresgid(65534, 65534, 65534) != 0 || ::setresuid(65534, 65534, 65534) != 0) return 10;
      std::map<ino_t, UniqueFd> files;
      for (bool first = true;; first = false) {
        std::error_code ignored;
        for (const auto& entry : fs::directory_iterator(GlobalFolder(), ignored)) {
          // A token held is the lock taken, as every account may take it; its opens are what must not stall.
          if (entry.path().extension() == ".tok") continue;
          struct stat info {};
          if (::stat(entry.path().c_str(), &info) != 0 || files.contains(info.st_ino)) continue;
          UniqueFd fd = OpenAsFarAsAllowed(entry.path());
          if (fd.valid()) files.emplace(info.st_ino, std::move(fd));
        }
        for (auto& [inode, fd] : files) TakeEveryLock(fd.get(), hold == LOCK_EX);
        if (first && ::write(ready_write.get(), "x", 1) != 1) return 11;
        ::usleep(1000);
      }
    });
    char c = 0;
    ASSERT_EQ(::read(ready_read.get(), &c, 1), 1);

    for (int round = 0; round < 3; ++round) {
      SCOPED_TRACE(round);
      {
        NamedSemaphore device = NamedSemaphore::Create("Global\\PW5150LLD_SN01", SemaphoreOptions{1, 1});
        ASSERT_TRUE(device.IsValid()) << LastError();
        NamedSemaphore next_device = NamedSemaphore::Create("Global\\PW5150LLD_SN01", SemaphoreOptions{1, 1});
        ASSERT_TRUE(next_device.IsValid()) << LastError();
        NamedEvent event = NamedEvent::Create("Global\\PW5150_ACCESS", access);
        ASSERT_TRUE(event.IsValid()) << LastError();
        NamedEvent next_access = NamedEvent::Create("Global\\PW5150_ACCESS", access);
        ASSERT_TRUE(next_access.IsValid()) << LastError();
        NamedEvent ready_event = NamedEvent::Create("Global\\PW5150_ONLINE", online);
        ASSERT_TRUE(ready_event.IsValid()) << LastError();
        NamedEvent opened_online = NamedEvent::Open("Global\\PW5150_ONLINE");
        ASSERT_TRUE(opened_online.IsValid()) << LastError();
        NamedEvent plain = NamedEvent::Create("Global\\PW5150_PLAIN", EventOptions{ResetMode::Auto, false});
        ASSERT_TRUE(plain.IsValid()) << LastError();
        NamedEvent opened_plain = NamedEvent::Open("Global\\PW5150_PLAIN");
        ASSERT_TRUE(opened_plain.IsValid()) << LastError();

        // Still one device lock and one access event between the handles.
        ASSERT_EQ(device.Wait(0), win::WAIT_OBJECT_0);
        EXPECT_EQ(next_device.Wait(0), win::WAIT_TIMEOUT);
        EXPECT_TRUE(device.Release(1));
        EXPECT_EQ(next_device.Wait(0), win::WAIT_OBJECT_0);
        EXPECT_TRUE(next_device.Release(1));
        ASSERT_EQ(next_access.Wait(0), win::WAIT_OBJECT_0);
        EXPECT_EQ(event.Wait(0), win::WAIT_TIMEOUT);
        EXPECT_TRUE(next_access.Set());
        EXPECT_EQ(event.Wait(0), win::WAIT_OBJECT_0);
        EXPECT_TRUE(event.Set());
        // The events still carry signals between their handles.
        EXPECT_TRUE(ready_event.Set());
        EXPECT_EQ(opened_online.Wait(0), win::WAIT_OBJECT_0);
        EXPECT_TRUE(ready_event.Reset());
        EXPECT_TRUE(opened_plain.Set());
        EXPECT_EQ(plain.Wait(0), win::WAIT_OBJECT_0);
      }
      ::usleep(20000);  // lets the other account take the locks its holders left
    }
  }
  SweepDeadObjects();
}

}  // namespace
}  // namespace pw::platform::sync

namespace pw::platform::sync {
namespace {

namespace fs = std::filesystem;

// Kept objects go only when the folder's owner clears their names: as the
// tests that list the shared folder find it.
void RemoveKept(const std::string& stem) {
  for (const char* extension : {".obj", ".tok"}) std::filesystem::remove(GlobalFolder() / (stem + extension));
}

// The shared locks as the drivers ask for them.
const SemaphoreOptions kDeviceLock{1, 1};
EventOptions AccessLock() {
  EventOptions access{ResetMode::Auto, true};
  access.lock_like = true;
  return access;
}

// A record under a lock's name that a create must not take for the lock, and
// that the set-up makes anew. An ordinary account once wrote such records into
// root's lock files, and two scans of one scanner ran at once, or none ran.
TEST(HostileObjectFiles, AnObjectUnlikeTheLockIsRefusedAndTheSetUpMakesItAnew) {
  EventOptions manual_set{ResetMode::Manual, true};
  manual_set.kept = true;
  EventOptions plain_auto{ResetMode::Auto, true};
  plain_auto.kept = true;
  SemaphoreOptions no_lock{0, 2};
  no_lock.kept = true;
  struct Case {
    const char* what;
    bool device;  // the device lock (a semaphore) or the access lock (a lock-like event)
    std::function<bool(const std::string&)> forge;
    const char* said;
  };
  std::string ignored;
  const std::vector<Case> cases = {
      {"an event as the device lock", true, [&](const std::string& n) { return MakeKeptObject(n, manual_set, ignored); },
       "it is an event"},
      {"a semaphore of 0 that is no lock", true, [&](const std::string& n) { return MakeKeptObject(n, no_lock, ignored); },
       "it is no lock"},
      {"a set manual-reset event as the access lock", false,
       [&](const std::string& n) { return MakeKeptObject(n, manual_set, ignored); }, "it is no lock"},
      {"an auto-reset event that is no lock", false,
       [&](const std::string& n) { return MakeKeptObject(n, plain_auto, ignored); }, "it is no lock"},
      {"a semaphore as the access lock", false,
       [&](const std::string& n) { return MakeKeptObject(n, SemaphoreOptions{1, 1}, ignored); }, "it is a semaphore"},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.what);
    const std::string name = "Global\\Forged" + std::to_string(i);
    ASSERT_TRUE(c.forge(name));
    const auto open_as_driver = [&] {
      return c.device ? NamedSemaphore::Create(name, kDeviceLock).IsValid()
                      : NamedEvent::Create(name, AccessLock()).IsValid();
    };
    EXPECT_FALSE(open_as_driver());
    EXPECT_EQ(LastError(), win::ERROR_INVALID_HANDLE);
    std::string remade;
    ASSERT_TRUE(c.device ? MakeKeptObject(name, kDeviceLock, remade) : MakeKeptObject(name, AccessLock(), remade))
        << LastError();
    EXPECT_EQ(remade, c.said);
    // Now a lock: of two handles, one holds it at a time.
    if (c.device) {
      NamedSemaphore first = NamedSemaphore::Create(name, kDeviceLock), second = NamedSemaphore::Open(name);
      ASSERT_EQ(first.Wait(0), win::WAIT_OBJECT_0);
      EXPECT_EQ(second.Wait(0), win::WAIT_TIMEOUT);
    } else {
      NamedEvent first = NamedEvent::Create(name, AccessLock()), second = NamedEvent::Open(name);
      ASSERT_EQ(first.Wait(0), win::WAIT_OBJECT_0);
      EXPECT_EQ(second.Wait(0), win::WAIT_TIMEOUT);
    }
    // What the set-up makes stays as it is.
    ASSERT_TRUE(c.device ? MakeKeptObject(name, kDeviceLock, remade) : MakeKeptObject(name, AccessLock(), remade));
    EXPECT_EQ(remade, "");
    RemoveKept("Forged" + std::to_string(i));
  }
}

// Files of a lock that are not what the set-up makes: the files any account
// could write, or with a second name (under which another account read root's
// engine log). The set-up puts new files in their place; the lock's holder
// keeps every later taker out as long as its token file served.
TEST(HostileObjectFiles, TheSetUpRemakesLockFilesOthersMayWriteOrThatHaveOtherNames) {
  const fs::path elsewhere = AreaFolder(Area::Objects) / "elsewhere";
  struct Case {
    const char* what;
    const char* extension;
    std::function<void(const fs::path&)> spoil;
    const char* said;
    bool token_stays;
  };
  const std::vector<Case> cases = {
      {"open to every account", ".obj", [](const fs::path& f) { ASSERT_EQ(::chmod(f.c_str(), 0666), 0); },
       "other accounts may write it", true},
      {"a second name", ".obj", [&](const fs::path& f) { ASSERT_EQ(::link(f.c_str(), elsewhere.c_str()), 0); },
       "it has 2 links", true},
      {"a second name of its token", ".tok",
       [&](const fs::path& f) { ASSERT_EQ(::link(f.c_str(), elsewhere.c_str()), 0); },
       "its token file: it has 2 links", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = "Global\\Spoiled";
    std::string remade;
    ASSERT_TRUE(MakeKeptObject(name, kDeviceLock, remade));
    const fs::path file = GlobalFolder() / (std::string("Spoiled") + c.extension);
    EXPECT_EQ(fs::status(file).permissions(), fs::perms(0644));
    NamedSemaphore holder = NamedSemaphore::Open(name);
    ASSERT_EQ(holder.Wait(0), win::WAIT_OBJECT_0);
    c.spoil(file);
    ASSERT_TRUE(MakeKeptObject(name, kDeviceLock, remade));
    EXPECT_EQ(remade, c.said);
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_nlink, 1u);
    EXPECT_EQ(info.st_mode & 07777, 0644u);
    NamedSemaphore later = NamedSemaphore::Create(name, kDeviceLock);
    if (c.token_stays) {
      EXPECT_EQ(later.Wait(0), win::WAIT_TIMEOUT);
      holder.Close();
      EXPECT_EQ(later.Wait(5000), win::WAIT_OBJECT_0);
    } else {
      ASSERT_EQ(later.Wait(0), win::WAIT_OBJECT_0);  // a new token: the old one's holder holds nothing here
    }
    EXPECT_EQ(NamedSemaphore::Open(name).Wait(0), win::WAIT_TIMEOUT);
    fs::remove(elsewhere);
    RemoveKept("Spoiled");
  }
}

// A lock a process made before the set-up ran, held: the set-up keeps it, and
// its holder still keeps every later taker out.
TEST(HostileObjectFiles, TheSetUpKeepsAHeldLockItFindsAsTheSameLock) {
  NamedSemaphore held = NamedSemaphore::Create("Global\\EarlyLock", kDeviceLock);
  ASSERT_EQ(held.Wait(0), win::WAIT_OBJECT_0);
  std::string remade;
  ASSERT_TRUE(MakeKeptObject("Global\\EarlyLock", kDeviceLock, remade));
  EXPECT_EQ(remade, "");
  NamedSemaphore later = NamedSemaphore::Open("Global\\EarlyLock");
  EXPECT_EQ(later.Wait(0), win::WAIT_TIMEOUT);
  held.Close();
  EXPECT_EQ(later.Wait(5000), win::WAIT_OBJECT_0);
  later.Close();
  // Kept now: it outlives its last handle.
  EXPECT_TRUE(NamedSemaphore::Open("Global\\EarlyLock").IsValid());
  RemoveKept("EarlyLock");
}

// A create that replaces unlike objects (the button-scan application's): one
// it would not make is left to whoever holds it, and every later opener finds
// the new one; one just like it stays the same object, shared with its holders.
TEST(HostileObjectFiles, ACreateThatReplacesUnlikeObjectsLeavesTheOnesItFindsToTheirHolders) {
  const fs::path elsewhere = AreaFolder(Area::Objects) / "elsewhere";
  EventOptions asked{ResetMode::Auto, false, SignalRights::OwnerOnly};
  asked.replace_unlike = true;
  const EventOptions owner_only{ResetMode::Auto, false, SignalRights::OwnerOnly};
  const auto unchanged = [](const fs::path&) {};
  struct Case {
    const char* what;
    EventOptions found;  // what the earlier create asked for
    std::function<void(const fs::path&)> spoil;
    bool replaced;
  };
  const std::vector<Case> cases = {
      {"just like it", owner_only, unchanged, false},
      {"open to every account", EventOptions{ResetMode::Auto, false}, unchanged, true},
      {"a second name", owner_only, [&](const fs::path& f) { ASSERT_EQ(::link(f.c_str(), elsewhere.c_str()), 0); },
       true},
      {"a rewritten record", owner_only,
       [](const fs::path& f) {
         UniqueFd fd(::open(f.c_str(), O_WRONLY | O_CLOEXEC));
         const std::uint32_t garbage = 0;
         ASSERT_EQ(::pwrite(fd.get(), &garbage, sizeof garbage, 28), static_cast<ssize_t>(sizeof garbage));
       },
       true},
      {"a manual-reset event", EventOptions{ResetMode::Manual, false, SignalRights::OwnerOnly}, unchanged, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = "Global\\Replaced";
    const fs::path file = GlobalFolder() / "Replaced.obj";
    NamedEvent found = NamedEvent::Create(name, c.found);
    ASSERT_TRUE(found) << LastError();
    c.spoil(file);
    struct stat before {};
    ASSERT_EQ(::stat(file.c_str(), &before), 0);
    NamedEvent made = NamedEvent::Create(name, asked);
    ASSERT_TRUE(made) << LastError();
    EXPECT_EQ(LastError(), c.replaced ? win::ERROR_SUCCESS : win::ERROR_ALREADY_EXISTS);
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_ino != before.st_ino, c.replaced);
    EXPECT_EQ(info.st_nlink, 1u);
    EXPECT_EQ(info.st_mode & 07777, 0644u);
    // The holder of the one found signals that one alone.
    EXPECT_TRUE(found.Set());
    EXPECT_EQ(made.Wait(0), c.replaced ? win::WAIT_TIMEOUT : win::WAIT_OBJECT_0);
    EXPECT_TRUE(NamedEvent::Open(name).Set());
    EXPECT_EQ(made.Wait(0), win::WAIT_OBJECT_0);
    fs::remove(elsewhere);
  }
}

}  // namespace
}  // namespace pw::platform::sync

namespace pw::platform::sync {
namespace {

namespace fs = std::filesystem;
using pw::testing::AwaitByte;
using pw::testing::ChildProcess;

// What ends a wait that failed; a wait that succeeds ends long before.
constexpr milliseconds kDeadline{30000};

bool ActAsAccount(uid_t uid) { return ::setresgid(uid, uid, uid) == 0 && ::setresuid(uid, uid, uid) == 0; }

// The objects area as an installed system has it: every account enters it.
void LetEveryAccountIn() {
  const auto open_to_all = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                           fs::perms::others_read | fs::perms::others_exec;
  fs::permissions(AreaFolder(Area::Objects).parent_path(), open_to_all);
  (void)GlobalFolder();
  fs::permissions(AreaFolder(Area::Objects), open_to_all);
}

// Whether a handle somewhere shares the liveness lock of `file`: its record lock is held shared.
bool SomeoneShares(const fs::path& file) {
  UniqueFd fd(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  return fd.valid() && ::fcntl(fd.get(), F_OFD_GETLK, &lock) == 0 && lock.l_type == F_RDLCK;
}

// The button-scan application's objects, made as it makes them: root alone
// signals them (their files are every account's to read, root's to write),
// and whatever under their names is unlike them is made anew.
const std::vector<std::string> kButtonStems = {"DeafConfigure", "DeafMux", "DeafSimplex", "DeafDuplex"};

fs::path ButtonFile(const std::string& stem) { return GlobalFolder() / (stem + ".obj"); }

NamedEvent MakeButtonEvent(const std::string& stem) {
  EventOptions options{ResetMode::Auto, false, SignalRights::OwnerOnly};
  options.replace_unlike = true;
  return NamedEvent::Create("Global\\" + stem, options);
}

struct ButtonApplication {
  NamedEvent configure = MakeButtonEvent("DeafConfigure");
  NamedSemaphore mux = [] {
    SemaphoreOptions options{0, 0x7FFFFFFF, SignalRights::OwnerOnly};
    options.replace_unlike = true;
    return NamedSemaphore::Create("Global\\DeafMux", options);
  }();
  NamedEvent simplex = MakeButtonEvent("DeafSimplex");
  NamedEvent duplex = MakeButtonEvent("DeafDuplex");

  bool ok() const { return configure && mux && simplex && duplex; }

  // One look of its wait for a press: the channel that was set (0 simplex, 1
  // duplex; -1 none) and the count taken with it.
  std::pair<int, int> TakePress(std::uint32_t milliseconds) const {
    const Waitable* channels[] = {&simplex, &duplex};
    const std::uint32_t woke = WaitForMultipleObjects(channels, false, milliseconds);
    if (woke != win::WAIT_OBJECT_0 && woke != win::WAIT_OBJECT_0 + 1) return {-1, 0};
    int count = 0;
    while (count < 255 && mux.Wait(0) == win::WAIT_OBJECT_0) ++count;
    return {static_cast<int>(woke - win::WAIT_OBJECT_0), count};
  }
};

// Another account opened root's button objects for reading while root's
// application ran, kept them alive past its end, then took their file locks
// alone while the application started again: the application adopted the
// objects without sharing their lock, and the service's next open found the
// channel count dead, removed it and signalled nothing. No lock another
// account may take, held or let go, costs the application a press.
TEST(HostileObjectFiles, NoLockOfAnotherAccountCostsRootsButtonApplicationAPress) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another account";
  constexpr uid_t kStranger = 65533;
  LetEveryAccountIn();
  struct Case {
    const char* what;
    std::vector<std::string> held;
    std::size_t let_go_before;  // the press before which the other account lets go of the files
  };
  const std::vector<Case> cases = {
      {"all four, let go before the presses", kButtonStems, 0},
      {"all four, let go after the first press", kButtonStems, 1},
      {"all four, held through the presses", kButtonStems, 3},
      {"the channel count alone, let go before the presses", {"DeafMux"}, 0},
      {"the channel count alone, let go after the first press", {"DeafMux"}, 1},
      {"the channel count alone, held through the presses", {"DeafMux"}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::optional<ButtonApplication> first(std::in_place);
    ASSERT_TRUE(first->ok()) << LastError();
    int to_child[2], from_child[2];
    ASSERT_EQ(::pipe2(to_child, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(from_child, O_CLOEXEC), 0);
    UniqueFd command_read(to_child[0]), command_write(to_child[1]);
    UniqueFd answer_read(from_child[0]), answer_write(from_child[1]);
    ChildProcess other = ChildProcess::Fork([&]() -> int {
      command_write.reset();
      const auto next_command = [&] {
        char command = 0;
        return ::read(command_read.get(), &command, 1) == 1 ? command : '\0';
      };
      const auto answer = [&] { return ::write(answer_write.get(), "x", 1) == 1; };
      if (!ActAsAccount(kStranger)) return 10;
      std::vector<UniqueFd> files;
      for (const std::string& stem : c.held) {
        if (UniqueFd(::open(ButtonFile(stem).c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC)).valid() || errno != EACCES) {
          return 11;  // the account may read the files alone
        }
        files.emplace_back(::open(ButtonFile(stem).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
        if (!files.back().valid()) return 12;
        TakeEveryLock(files.back().get(), false);  // shared, as a handle of its own would hold them
      }
      if (!answer()) return 13;
      if (next_command() != 'x') return 14;  // root's application ended
      for (const UniqueFd& fd : files) {
        // Its file lock is no liveness lock: nobody else holds it. The liveness lock is never this account's alone.
        if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) return 15;
        if (RecordLock(fd.get(), F_WRLCK) || errno != EBADF) return 16;
      }
      if (!answer()) return 17;
      if (next_command() != 'g') return 18;
      files.clear();
      if (!answer()) return 19;
      return next_command() == '\0' ? 0 : 20;
    });
    command_read.reset();
    answer_write.reset();
    const auto tell = [&](char command) {
      ASSERT_EQ(::write(command_write.get(), &command, 1), 1);
      ASSERT_EQ(AwaitByte(answer_read.get(), other, kDeadline), "");
    };
    ASSERT_EQ(AwaitByte(answer_read.get(), other, kDeadline), "");
    std::map<std::string, ino_t> held;
    for (const std::string& stem : c.held) {
      struct stat info {};
      ASSERT_EQ(::stat(ButtonFile(stem).c_str(), &info), 0);
      held[stem] = info.st_ino;
    }
    first.reset();
    tell('x');

    // The application starts again and finds the objects the other account kept alive: sound, and its own.
    ButtonApplication second;
    ASSERT_TRUE(second.ok()) << LastError();
    for (const auto& [stem, inode] : held) {
      struct stat info {};
      ASSERT_EQ(::stat(ButtonFile(stem).c_str(), &info), 0);
      EXPECT_EQ(info.st_ino, inode) << stem << " was made anew, not adopted";
    }
    // The service opens the objects by name at each press and signals them.
    const struct {
      const char* channel;
      int index;
      int count;
    } presses[] = {{"DeafSimplex", 0, 2}, {"DeafDuplex", 1, 5}, {"DeafSimplex", 0, 1}};
    for (std::size_t i = 0; i < std::size(presses); ++i) {
      const auto& press = presses[i];
      SCOPED_TRACE("press " + std::to_string(i + 1));
      if (i == c.let_go_before) tell('g');
      EXPECT_EQ(second.TakePress(0).first, -1);  // the application looks, as its wait does, before the press
      NamedSemaphore mux = NamedSemaphore::Open("Global\\DeafMux");
      ASSERT_TRUE(mux) << LastError();
      EXPECT_TRUE(mux.Release(press.count));
      NamedEvent channel = NamedEvent::Open(std::string("Global\\") + press.channel);
      ASSERT_TRUE(channel) << LastError();
      EXPECT_TRUE(channel.Set());
      EXPECT_EQ(second.TakePress(static_cast<std::uint32_t>(kDeadline.count())),
                std::make_pair(press.index, press.count));
    }
    if (c.let_go_before == std::size(presses)) tell('g');
    command_write.reset();
    EXPECT_EQ(other.Wait(kDeadline), 0);
  }
  for (const std::string& stem : kButtonStems) EXPECT_FALSE(fs::exists(ButtonFile(stem))) << stem;
}

// The liveness lock still tells a dead creator: its objects go at the next
// open in its folder, whatever file lock another process holds on them.
TEST(HostileObjectFiles, AButtonObjectWhoseCreatorDiedIsFoundDead) {
  int ready[2];
  ASSERT_EQ(::pipe2(ready, O_CLOEXEC), 0);
  UniqueFd ready_read(ready[0]), ready_write(ready[1]);
  ChildProcess creator = ChildProcess::Fork([&]() -> int {
    ButtonApplication application;
    if (!application.ok() || ::write(ready_write.get(), "x", 1) != 1) return 1;
    for (;;) ::pause();
  });
  ready_write.reset();
  ASSERT_EQ(AwaitByte(ready_read.get(), creator, kDeadline), "");
  creator.Kill();
  std::vector<UniqueFd> file_locks;
  for (const std::string& stem : kButtonStems) {
    ASSERT_TRUE(fs::exists(ButtonFile(stem))) << stem;
    file_locks.emplace_back(::open(ButtonFile(stem).c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_EQ(::flock(file_locks.back().get(), LOCK_EX | LOCK_NB), 0) << stem;
  }
  EXPECT_FALSE(NamedSemaphore::Open("Global\\DeafMux"));
  EXPECT_EQ(LastError(), win::ERROR_FILE_NOT_FOUND);
  for (const char* stem : {"DeafConfigure", "DeafSimplex", "DeafDuplex"}) {
    EXPECT_FALSE(NamedEvent::Open(std::string("Global\\") + stem)) << stem;
    EXPECT_EQ(LastError(), win::ERROR_FILE_NOT_FOUND);
  }
  for (const std::string& stem : kButtonStems) EXPECT_FALSE(fs::exists(ButtonFile(stem))) << stem;
}

// A handle that went on past a lock another account held alone (a file that
// account may write) takes its share while it sleeps in a wait, once that
// account lets go: not only at its next signal, by when an opener could have
// found the object dead and removed it.
TEST(HostileObjectFiles, AWaitingHandleOpenedPastAHeldLockSharesItOnceTheLockIsFree) {
  const fs::path file = GlobalFolder() / "HostileWaiting.obj";
  LeaveObjectFile("Global\\HostileWaiting", file);
  std::optional<HeldLock> held(std::in_place, file);
  ASSERT_TRUE(held->held());
  NamedEvent waiting = NamedEvent::Open("Global\\HostileWaiting");
  ASSERT_TRUE(waiting) << LastError();
  // Woken by the set below, whatever the checks between find.
  std::future<std::uint32_t> woke = std::async(std::launch::async, [&] { return waiting.Wait(win::INFINITE); });
  EXPECT_TRUE(pw::testing::WaitForOtherThreadsToSleep(kDeadline));
  held.reset();
  const auto deadline = steady_clock::now() + kDeadline;
  while (!SomeoneShares(file) && steady_clock::now() < deadline) std::this_thread::sleep_for(milliseconds(1));
  EXPECT_TRUE(SomeoneShares(file));
  NamedEvent opener = NamedEvent::Open("Global\\HostileWaiting");
  EXPECT_TRUE(opener) << LastError();
  EXPECT_TRUE(opener ? opener.Set() : waiting.Set());
  EXPECT_EQ(woke.get(), win::WAIT_OBJECT_0);
}

}  // namespace
}  // namespace pw::platform::sync
