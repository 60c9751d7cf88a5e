// Semaphores: counts, maximum, release results, and count-1 semaphores as locks.
#include <gtest/gtest.h>

#include <string>

#include "platform/sync/last_error.h"
#include "platform/sync/named_semaphore.h"
#include "platform/win_error.h"

namespace pw::platform::sync {
namespace {

using win::WAIT_OBJECT_0;
using win::WAIT_TIMEOUT;

// Each test runs twice through the instantiation below: once with an empty name, shown as
// "Unnamed", and once with a Global name.
class SemaphoreTest : public ::testing::TestWithParam<std::string> {};

TEST_P(SemaphoreTest, CountsDownToZeroAndBackUpToTheMaximum) {
  // The count starts at 2 with a maximum of 3, so two zero-timeout waits succeed and the third
  // times out once the count reaches 0.
  NamedSemaphore semaphore = NamedSemaphore::Create(GetParam(), SemaphoreOptions{2, 3});
  ASSERT_TRUE(semaphore.IsValid());
  EXPECT_EQ(semaphore.Wait(0), WAIT_OBJECT_0);
  EXPECT_EQ(semaphore.Wait(0), WAIT_OBJECT_0);
  EXPECT_EQ(semaphore.Wait(10), WAIT_TIMEOUT);

  std::int32_t previous = -1;
  // Releasing 3 from a count of 0 lands exactly on the maximum, and previous reports the count
  // before the release, which is 0.
  ASSERT_TRUE(semaphore.Release(3, &previous));
  EXPECT_EQ(previous, 0);
  // Beyond the maximum: refused, and the count stays as it was.
  EXPECT_FALSE(semaphore.Release(1, &previous));
  // A release past the maximum leaves kErrorTooManyPosts in LastError(), and previous still reads
  // 0 afterwards.
  EXPECT_EQ(LastError(), kErrorTooManyPosts);
  EXPECT_EQ(previous, 0);
  // One wait brings the count from 3 to 2, so the next release of 1 reports 2 as the previous
  // count.
  ASSERT_TRUE(semaphore.Wait(0) == WAIT_OBJECT_0);
  ASSERT_TRUE(semaphore.Release(1, &previous));
  EXPECT_EQ(previous, 2);

  // A release of zero or of a negative amount fails with an invalid parameter; it is not treated
  // as a no-op.
  EXPECT_FALSE(semaphore.Release(0));
  EXPECT_EQ(LastError(), win::ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(semaphore.Release(-1));
  EXPECT_EQ(LastError(), win::ERROR_INVALID_PARAMETER);
}

TEST_P(SemaphoreTest, CountOneIsHeldByItsWaiterUntilReleased) {
  NamedSemaphore first = NamedSemaphore::Create(GetParam(), SemaphoreOptions{1, 1});
  ASSERT_TRUE(first.IsValid());
  // Created at its maximum of 1, the semaphore refuses any release before something has waited on
  // it.
  EXPECT_FALSE(first.Release());  // already at its maximum
  EXPECT_EQ(LastError(), kErrorTooManyPosts);
  EXPECT_EQ(first.Wait(0), WAIT_OBJECT_0);
  EXPECT_EQ(first.Wait(0), WAIT_TIMEOUT);  // no recursion, unlike a mutex
  std::int32_t previous = -1;
  ASSERT_TRUE(first.Release(1, &previous));
  EXPECT_EQ(previous, 0);
  EXPECT_EQ(first.Wait(0), WAIT_OBJECT_0);
}

// The name generator turns the empty parameter into "Unnamed" and the other into "Global", so each
// instance gets a readable test name.
INSTANTIATE_TEST_SUITE_P(Names, SemaphoreTest, ::testing::Values("", "Global\\semaphore"),
                         [](const auto& info) { return info.param.empty() ? "Unnamed" : "Global"; });

// Each pair is initial/maximum: a zero maximum, a negative initial count, an initial count above
// the maximum and a negative maximum must all fail with an invalid parameter.
TEST(SemaphoreCreateTest, RefusesBadCounts) {
  const SemaphoreOptions bad[] = {{0, 0}, {-1, 1}, {2, 1}, {0, -5}};
  for (const SemaphoreOptions& options : bad) {
    // The trace labels each failure with its pair, for example "2/1".
    SCOPED_TRACE(std::to_string(options.initial_count) + "/" + std::to_string(options.maximum_count));
    EXPECT_FALSE(NamedSemaphore::Create("Global\\bad", options).IsValid());
    EXPECT_EQ(LastError(), win::ERROR_INVALID_PARAMETER);
  }
}

// A second Create with the same name opens the existing semaphore: its {5, 5} is ignored, the
// count stays at 0, and ERROR_ALREADY_EXISTS is set while the handle is still valid.
TEST(SemaphoreCreateTest, SecondCreateOpensTheSameCountAndKeepsItsOptions) {
  NamedSemaphore first = NamedSemaphore::Create("Global\\shared", SemaphoreOptions{0, 5});
  NamedSemaphore second = NamedSemaphore::Create("Global\\shared", SemaphoreOptions{5, 5});
  ASSERT_TRUE(second.IsValid());
  EXPECT_EQ(LastError(), win::ERROR_ALREADY_EXISTS);
  EXPECT_EQ(second.Wait(0), WAIT_TIMEOUT);
  // Two counts released through the first handle are seen as exactly two takes through the second.
  ASSERT_TRUE(first.Release(2));
  EXPECT_EQ(second.Wait(0), WAIT_OBJECT_0);
  EXPECT_EQ(second.Wait(0), WAIT_OBJECT_0);
  EXPECT_EQ(second.Wait(0), WAIT_TIMEOUT);
}

TEST(SemaphoreCreateTest, NamedCountOneBelongsToTheHandleThatTookIt) {
  // Created at 0, the creating handle holds it.
  NamedSemaphore holder = NamedSemaphore::Create("Global\\lock", SemaphoreOptions{0, 1});
  NamedSemaphore other = NamedSemaphore::Open("Global\\lock");
  ASSERT_TRUE(other.IsValid());
  // The creating handle holds the only count, so a wait through the opened handle finds nothing.
  EXPECT_EQ(other.Wait(0), WAIT_TIMEOUT);
  // A named count-1 semaphore refuses a release from a handle that did not take it, and sets
  // kErrorNotOwner.
  EXPECT_FALSE(other.Release());
  EXPECT_EQ(LastError(), kErrorNotOwner);
  ASSERT_TRUE(holder.Release());
  EXPECT_EQ(other.Wait(0), WAIT_OBJECT_0);
  // A handle closed while holding gives the count back.
  other.Close();
  // The holder can take it again only because closing the other handle returned the count to 1.
  EXPECT_EQ(holder.Wait(0), WAIT_OBJECT_0);
}

}  // namespace
}  // namespace pw::platform::sync
