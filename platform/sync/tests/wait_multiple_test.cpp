// Waits on several objects: any, all, and the failures.
#include <gtest/gtest.h>

#include <thread>

#include "platform/sync/last_error.h"
#include "platform/sync/named_event.h"
#include "platform/sync/named_semaphore.h"
#include "platform/sync/wait.h"
#include "platform/win_error.h"

namespace pw::platform::sync {
namespace {

using win::WAIT_OBJECT_0;
using win::WAIT_TIMEOUT;

// Four objects with different take rules: a manual event that stays set, an auto event that a take
// clears, a semaphore at 0 of 2, and a count-1 semaphore that starts free. With a non-empty prefix
// each object gets its own name from a suffix; an empty prefix leaves all of them unnamed.
struct Objects {
  explicit Objects(const std::string& prefix)
      : manual(NamedEvent::Create(prefix.empty() ? "" : prefix + "m", EventOptions{ResetMode::Manual, false})),
        automatic(NamedEvent::Create(prefix.empty() ? "" : prefix + "a", EventOptions{ResetMode::Auto, false})),
        semaphore(NamedSemaphore::Create(prefix.empty() ? "" : prefix + "s", SemaphoreOptions{0, 2})),
        lock(NamedSemaphore::Create(prefix.empty() ? "" : prefix + "l", SemaphoreOptions{1, 1})) {}
  NamedEvent manual;
  NamedEvent automatic;
  NamedSemaphore semaphore;
  NamedSemaphore lock;
  // This order fixes the indices that wait-any returns: manual 0, automatic 1, semaphore 2, lock
  // 3.
  const Waitable* all[4] = {&manual, &automatic, &semaphore, &lock};
};

class WaitMultipleTest : public ::testing::TestWithParam<std::string> {};

TEST_P(WaitMultipleTest, AnyAnswersTheLowestSignalledIndexAndTakesOnlyThat) {
  Objects o(GetParam());
  // The first call takes the lock and brings its count to 0, so the next wait of 10 ms finds
  // nothing.
  EXPECT_EQ(WaitForMultipleObjects(o.all, false, 0), WAIT_OBJECT_0 + 3);  // only the lock is free
  EXPECT_EQ(WaitForMultipleObjects(o.all, false, 10), WAIT_TIMEOUT);
  ASSERT_TRUE(o.semaphore.Release(1));
  ASSERT_TRUE(o.automatic.Set());
  // With the auto event and the semaphore both signalled, each call takes only the lowest index:
  // first 1, then 2, then nothing.
  EXPECT_EQ(WaitForMultipleObjects(o.all, false, 0), WAIT_OBJECT_0 + 1);
  EXPECT_EQ(WaitForMultipleObjects(o.all, false, 0), WAIT_OBJECT_0 + 2);
  EXPECT_EQ(WaitForMultipleObjects(o.all, false, 0), WAIT_TIMEOUT);
  ASSERT_TRUE(o.manual.Set());
  EXPECT_EQ(WaitForMultipleObjects(o.all, false, 0), WAIT_OBJECT_0);
  // A take clears an auto event but leaves a manual one set, so index 0 wins again.
  EXPECT_EQ(WaitForMultipleObjects(o.all, false, 0), WAIT_OBJECT_0);  // manual stays set
}

TEST_P(WaitMultipleTest, AllTakesNothingUntilEveryObjectIsSignalled) {
  Objects o(GetParam());
  ASSERT_TRUE(o.automatic.Set());
  ASSERT_TRUE(o.semaphore.Release(1));
  // The manual event is clear: nothing may stay taken.
  EXPECT_EQ(WaitForMultipleObjects(o.all, true, 10), WAIT_TIMEOUT);
  // The auto event is still set and the lock still free after the failed wait-all, which shows
  // nothing was kept; the auto event is then set again and the lock released for the next step.
  EXPECT_EQ(o.automatic.Wait(0), WAIT_OBJECT_0);
  ASSERT_TRUE(o.automatic.Set());
  EXPECT_EQ(o.lock.Wait(0), WAIT_OBJECT_0);
  ASSERT_TRUE(o.lock.Release());

  ASSERT_TRUE(o.manual.Set());
  // With every object signalled, wait-all answers index 0 and takes each object: the auto event is
  // cleared, the semaphore goes back to 0 and the lock is held, while the manual event stays set.
  EXPECT_EQ(WaitForMultipleObjects(o.all, true, 0), WAIT_OBJECT_0);
  EXPECT_EQ(o.automatic.Wait(0), WAIT_TIMEOUT);
  EXPECT_EQ(o.semaphore.Wait(0), WAIT_TIMEOUT);
  EXPECT_EQ(o.lock.Wait(0), WAIT_TIMEOUT);
  EXPECT_EQ(o.manual.Wait(0), WAIT_OBJECT_0);
}

// The manual event, the semaphore and the free lock are ready, so the wait can only finish when
// the other thread sets the auto event.
TEST_P(WaitMultipleTest, AllWakesWhenTheLastObjectComesFromAnotherThread) {
  Objects o(GetParam());
  ASSERT_TRUE(o.manual.Set());
  ASSERT_TRUE(o.semaphore.Release(1));
  std::thread signaller([&] { o.automatic.Set(); });
  // 30 seconds bounds the wait if the wake-up never comes.
  EXPECT_EQ(WaitForMultipleObjects(o.all, true, 30000), WAIT_OBJECT_0);
  signaller.join();
}

INSTANTIATE_TEST_SUITE_P(Names, WaitMultipleTest, ::testing::Values("", "Global\\w"),
                         [](const auto& info) { return info.param.empty() ? "Unnamed" : "Global"; });

TEST(WaitFailureTest, BadArgumentsFail) {
  NamedEvent event = NamedEvent::Create("", EventOptions{ResetMode::Manual, true});
  NamedEvent empty;
  const Waitable* with_empty[] = {&event, &empty};
  const Waitable* with_null[] = {&event, nullptr};
  const Waitable* twice[] = {&event, &event};
  // This holds one entry more than kMaximumWaitObjects, all pointing at the same event.
  const Waitable* too_many[kMaximumWaitObjects + 1];
  for (auto& slot : too_many) slot = &event;
  // Each case must give WAIT_FAILED and its error: an empty handle or a null gives an invalid
  // handle; one object twice under wait-all, too many objects, or none give an invalid parameter.
  struct Case {
    const char* what;
    std::span<const Waitable* const> objects;
    bool all;
    std::uint32_t error;
  } cases[] = {
      {"empty handle", with_empty, false, win::ERROR_INVALID_HANDLE},
      {"null", with_null, true, win::ERROR_INVALID_HANDLE},
      {"one object twice, all", twice, true, win::ERROR_INVALID_PARAMETER},
      {"too many", too_many, false, win::ERROR_INVALID_PARAMETER},
      {"none", {}, false, win::ERROR_INVALID_PARAMETER},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(WaitForMultipleObjects(c.objects, c.all, 0), win::WAIT_FAILED);
    EXPECT_EQ(LastError(), c.error);
  }
  // The same object twice is fine for wait-any.
  EXPECT_EQ(WaitForMultipleObjects(twice, false, 0), WAIT_OBJECT_0);
}

}  // namespace
}  // namespace pw::platform::sync
