// Objects shared between processes: exclusion, wake-ups, holders that die, lifetime.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/sync/last_error.h"
#include "platform/sync/named_event.h"
#include "platform/sync/named_semaphore.h"
#include "platform/win_error.h"
#include "testing/child_process.h"

namespace pw::platform::sync {
namespace {

using pw::testing::ChildProcess;
using std::chrono::milliseconds;
using win::WAIT_OBJECT_0;
using win::WAIT_TIMEOUT;

constexpr milliseconds kExitLimit{60000};  // reached only when something hangs

// Memory that parent and forked children share, for what the test itself watches.
template <typename T>
class SharedMemory {
 public:
  // The mapping is shared and anonymous, so it survives fork and every forked child writes the
  // same T that the parent reads; placement new value-initializes it, which starts each atomic
  // counter at zero.
  SharedMemory() {
    void* address = ::mmap(nullptr, sizeof(T), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (address == MAP_FAILED) throw std::bad_alloc();
    value_ = new (address) T{};
  }
  // Only T's storage is unmapped and ~T never runs, so T must be a type whose destructor does
  // nothing, as Watch and Churn are with only atomics.
  ~SharedMemory() { ::munmap(value_, sizeof(T)); }
  // A copy would unmap the same region a second time.
  SharedMemory(const SharedMemory&) = delete;
  SharedMemory& operator=(const SharedMemory&) = delete;
  T* operator->() { return value_; }

 private:
  T* value_ = nullptr;
};

// Counters the children update and the parent checks: inside counts processes now in the critical
// section, overlaps counts entries that found one already there, entries counts all entries, and
// ready is the child-to-parent go-ahead.
struct Watch {
  std::atomic<int> inside{0};
  std::atomic<int> overlaps{0};
  std::atomic<int> entries{0};
  std::atomic<int> ready{0};
};


// Each child makes or joins the same name as a lock that starts free: a semaphore of count 1 and
// maximum 1, or an initially set auto-reset event marked lock_like. It runs 200 take-and-give-back
// rounds; it returns 2 when a wait fails and 3 when giving back fails.
int Contend(const char* name, bool semaphore, Watch* watch) {
  NamedSemaphore sem;
  NamedEvent event;
  if (semaphore) {
    sem = NamedSemaphore::Create(name, SemaphoreOptions{1, 1});
  } else {
    EventOptions options{ResetMode::Auto, true};
    options.lock_like = true;
    event = NamedEvent::Create(name, options);
  }
  // The cast gives both arms of the conditional the common type const Waitable&, so one reference
  // can wait on either object.
  const Waitable& lock = semaphore ? static_cast<const Waitable&>(sem) : event;
  for (int i = 0; i < 200; ++i) {
    if (lock.Wait(win::INFINITE) != WAIT_OBJECT_0) return 2;
    // fetch_add returns the count from before this entry, so any value other than 0 means another
    // process was inside at the same moment.
    if (watch->inside.fetch_add(1) != 0) watch->overlaps.fetch_add(1);
    watch->entries.fetch_add(1);
    watch->inside.fetch_sub(1);
    if (!(semaphore ? sem.Release() : event.Set())) return 3;
  }
  return 0;
}

TEST(CrossProcessTest, NeverTwoProcessesInsideTheLock) {
  for (const bool semaphore : {true, false}) {
    SCOPED_TRACE(semaphore ? "count-1 semaphore" : "lock-like event");
    SharedMemory<Watch> watch;
    const char* name = semaphore ? "Global\\contend-sem" : "Global\\contend-event";
    ChildProcess a = ChildProcess::Fork([&] { return Contend(name, semaphore, watch.operator->()); });
    ChildProcess b = ChildProcess::Fork([&] { return Contend(name, semaphore, watch.operator->()); });
    EXPECT_EQ(a.Wait(kExitLimit), 0);
    EXPECT_EQ(b.Wait(kExitLimit), 0);
    EXPECT_EQ(watch->overlaps.load(), 0);
    // 400 is 2 children times 200 rounds each; anything less means a round was lost.
    EXPECT_EQ(watch->entries.load(), 400);
  }
}

// The parent makes the semaphore at 0; the child's Release(3) must report 0 as the previous count.
// The parent then takes exactly three times with a zero timeout, and a fourth take finds nothing.
TEST(CrossProcessTest, CountingSemaphoreIsSharedAcrossProcesses) {
  NamedSemaphore semaphore = NamedSemaphore::Create("Global\\count", SemaphoreOptions{0, 10});
  ChildProcess child = ChildProcess::Fork([] {
    NamedSemaphore opened = NamedSemaphore::Open("Global\\count");
    std::int32_t previous = -1;
    return opened.Release(3, &previous) && previous == 0 ? 0 : 1;
  });
  ASSERT_EQ(child.Wait(kExitLimit), 0);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(semaphore.Wait(0), WAIT_OBJECT_0);
  EXPECT_EQ(semaphore.Wait(0), WAIT_TIMEOUT);
}

TEST(CrossProcessTest, SetInOneProcessWakesAWaiterInAnother) {
  // Manual and auto reset; the waiter sleeps on the shared word, never polls.
  for (const ResetMode mode : {ResetMode::Manual, ResetMode::Auto}) {
    SharedMemory<Watch> watch;
    NamedEvent event = NamedEvent::Create("Global\\wake", EventOptions{mode, false});
    ChildProcess waiter = ChildProcess::Fork([&] {
      // Synchronize access is enough to wait; the set comes from the parent's own handle.
      NamedEvent opened = NamedEvent::Open("Global\\wake", Access::Synchronize);
      watch->ready.store(1);
      return opened.Wait(win::INFINITE) == WAIT_OBJECT_0 ? 0 : 1;
    });
    while (watch->ready.load() == 0) std::this_thread::yield();
    ASSERT_TRUE(event.Set());
    EXPECT_EQ(waiter.Wait(kExitLimit), 0);
    // A manual-reset event stays set after the child's wait, while an auto-reset one was taken by
    // that wait.
    EXPECT_EQ(event.Wait(0), mode == ResetMode::Manual ? WAIT_OBJECT_0 : WAIT_TIMEOUT);
  }
}

TEST(CrossProcessTest, AHolderThatDiesGivesTheLockBack) {
  for (const bool semaphore : {true, false}) {
    SCOPED_TRACE(semaphore ? "count-1 semaphore" : "lock-like event");
    SharedMemory<Watch> watch;
    const char* name = semaphore ? "Global\\dies-sem" : "Global\\dies-event";
    EventOptions options{ResetMode::Auto, true};
    options.lock_like = true;
    NamedSemaphore sem;
    NamedEvent event;
    if (semaphore) sem = NamedSemaphore::Create(name, SemaphoreOptions{1, 1});
    else event = NamedEvent::Create(name, options);
    const Waitable& lock = semaphore ? static_cast<const Waitable&>(sem) : event;

    // The child opens the name both ways; only the kind the parent made opens, and the other
    // handle stays invalid and unused. After taking the lock the child parks in pause, so only the
    // signal ends it and none of its cleanup runs.
    ChildProcess holder = ChildProcess::Fork([&]() -> int {
      NamedSemaphore s = NamedSemaphore::Open(name);
      NamedEvent e = NamedEvent::Open(name);
      const Waitable& mine = semaphore ? static_cast<const Waitable&>(s) : e;
      if (mine.Wait(0) != WAIT_OBJECT_0) return 1;
      watch->ready.store(1);
      for (;;) ::pause();
    });
    while (watch->ready.load() == 0) std::this_thread::yield();
    EXPECT_EQ(lock.Wait(0), WAIT_TIMEOUT);
    EXPECT_TRUE(holder.Signal(SIGKILL));
    // The test expects a killed child to be reported as 128 plus the signal number.
    EXPECT_EQ(holder.Wait(kExitLimit), 128 + SIGKILL);
    // The 30-second limit leaves room for polling, since a dead holder gives a lock token back
    // without bumping the futex word.
    EXPECT_EQ(lock.Wait(30000), WAIT_OBJECT_0);
  }
}

TEST(CrossProcessTest, AWaiterIsHandedTheLockWhenItsHolderDies) {
  NamedSemaphore lock = NamedSemaphore::Create("Global\\handover", SemaphoreOptions{1, 1});
  SharedMemory<Watch> watch;
  ChildProcess holder = ChildProcess::Fork([&]() -> int {
    NamedSemaphore mine = NamedSemaphore::Open("Global\\handover");
    if (mine.Wait(0) != WAIT_OBJECT_0) return 1;
    watch->ready.store(1);
    for (;;) ::pause();
  });
  while (watch->ready.load() == 0) std::this_thread::yield();
  bool killed = false;
  std::thread killer([&] { killed = holder.Signal(SIGKILL); });
  EXPECT_EQ(lock.Wait(30000), WAIT_OBJECT_0);  // already sleeping when the holder dies
  killer.join();
  EXPECT_TRUE(killed);
}

TEST(CrossProcessTest, AnObjectDisappearsWithItsCreator) {
  SharedMemory<Watch> watch;
  ChildProcess creator = ChildProcess::Fork([&]() -> int {
    NamedEvent event = NamedEvent::Create("Global\\KEL_VID_1234_PID_5678#SERIAL_ON",
                                          EventOptions{ResetMode::Manual, true});
    NamedSemaphore semaphore = NamedSemaphore::Create("Global\\lld", SemaphoreOptions{1, 1});
    watch->ready.store(event.IsValid() && semaphore.IsValid() ? 1 : 2);
    for (;;) ::pause();
  });
  while (watch->ready.load() == 0) std::this_thread::yield();
  ASSERT_EQ(watch->ready.load(), 1);
  {
    NamedEvent seen = NamedEvent::Open("Global\\KEL_VID_1234_PID_5678#SERIAL_ON", Access::Synchronize);
    ASSERT_TRUE(seen.IsValid());
    EXPECT_EQ(seen.Wait(0), WAIT_OBJECT_0);
  }
  creator.Kill();  // SIGKILL: nothing of ours runs in it
  // The creator died holding the last handle, so opening by name must find nothing rather than the
  // dead object.
  EXPECT_FALSE(NamedEvent::Open("Global\\KEL_VID_1234_PID_5678#SERIAL_ON", Access::Synchronize).IsValid());
  EXPECT_EQ(LastError(), win::ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(NamedSemaphore::Open("Global\\lld").IsValid());
  EXPECT_EQ(LastError(), win::ERROR_FILE_NOT_FOUND);
  // A create after the crash makes a fresh object with the new options.
  NamedEvent fresh = NamedEvent::Create("Global\\KEL_VID_1234_PID_5678#SERIAL_ON", EventOptions{});
  EXPECT_EQ(LastError(), win::ERROR_SUCCESS);
  EXPECT_EQ(fresh.Wait(0), WAIT_TIMEOUT);
}

// Creates, opens and last closes of one name in several processes at once,
// decided without a folder lock: every handle alive at a time is of one
// object, so the count is never exceeded, and nothing fails in between.
struct Churn {
  std::atomic<int> inside{0};
  std::atomic<int> overlaps{0};
  std::atomic<int> takes{0};
  std::atomic<std::uint32_t> failure{0};  // the first unexpected error
};

// Each round makes or joins the object and closes it again at the end of the round, so last closes
// and new creates race steadily against the other children. A busy semaphore is not a failure; the
// child simply goes on to the next round. Return codes 2 to 4 tell apart a failed create, a failed
// wait and a failed release.
int ChurnCreating(const char* name, std::int32_t count, Churn* churn) {
  for (int i = 0; i < 300; ++i) {
    NamedSemaphore semaphore = NamedSemaphore::Create(name, SemaphoreOptions{count, count});
    const std::uint32_t error = LastError();
    // Both outcomes are expected: the child made the object, or it joined one already there.
    if (!semaphore.IsValid() || (error != win::ERROR_SUCCESS && error != win::ERROR_ALREADY_EXISTS)) {
      churn->failure.store(error);
      return 2;
    }
    const std::uint32_t waited = semaphore.Wait(0);
    if (waited == WAIT_TIMEOUT) continue;
    if (waited != WAIT_OBJECT_0) {
      churn->failure.store(LastError());
      return 3;
    }
    // A holder that finds count or more already inside means two objects of one name were alive at
    // once.
    if (churn->inside.fetch_add(1) >= count) churn->overlaps.fetch_add(1);
    churn->takes.fetch_add(1);
    churn->inside.fetch_sub(1);
    if (!semaphore.Release()) return 4;
  }
  return 0;
}

// A missing object is expected here, since at any moment every handle may be closed.
int ChurnOpening(const char* name, Churn* churn) {
  for (int i = 0; i < 300; ++i) {
    NamedSemaphore semaphore = NamedSemaphore::Open(name);
    if (!semaphore.IsValid() && LastError() != win::ERROR_FILE_NOT_FOUND) {
      churn->failure.store(LastError());
      return 5;
    }
  }
  return 0;
}

TEST(CrossProcessTest, ConcurrentCreatesAndLastClosesKeepOneObjectPerName) {
  // Count 1 runs the lock-token path and count 2 the shared-record path, so both ways of keeping
  // the state go through the same churn.
  struct Case {
    const char* what;
    const char* name;
    std::int32_t count;
  } cases[] = {
      {"count-1 semaphore (a lock token)", "Global\\churn-lock", 1},
      {"counting semaphore (a shared record)", "Global\\churn-count", 2},
  };
  for (const Case& churn_case : cases) {
    SCOPED_TRACE(churn_case.what);
    SharedMemory<Churn> churn;
    std::vector<ChildProcess> children;
    for (int i = 0; i < 4; ++i) {
      children.push_back(ChildProcess::Fork([&] { return ChurnCreating(churn_case.name, churn_case.count, churn.operator->()); }));
    }
    children.push_back(ChildProcess::Fork([&] { return ChurnOpening(churn_case.name, churn.operator->()); }));
    for (ChildProcess& child : children) EXPECT_EQ(child.Wait(kExitLimit), 0);
    EXPECT_EQ(churn->failure.load(), 0u);
    EXPECT_EQ(churn->overlaps.load(), 0);
    EXPECT_GT(churn->takes.load(), 0);
    // The last close removed the object.
    EXPECT_FALSE(NamedSemaphore::Open(churn_case.name).IsValid());
    EXPECT_EQ(LastError(), win::ERROR_FILE_NOT_FOUND);
  }
}

}  // namespace
}  // namespace pw::platform::sync
