// Events: reset modes, initial states and the results of waits on them.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "platform/sync/last_error.h"
#include "platform/sync/named_event.h"
#include "platform/sync/wait.h"
#include "platform/win_error.h"

namespace pw::platform::sync {
namespace {

using win::WAIT_OBJECT_0;
using win::WAIT_TIMEOUT;

// The same behaviour whether the event is unnamed, per-user or global.
class EventTest : public ::testing::TestWithParam<std::string> {};

// One row of the table below: the event's reset mode and initial state, what is done to it before
// any wait, and the results expected from a zero-timeout wait and then a 10 ms wait.
struct EventCase {
  const char* what;
  ResetMode reset;
  bool initially_set;
  bool set_before;    // Set() after creation
  bool reset_before;  // then Reset()
  std::uint32_t first_wait;
  std::uint32_t second_wait;
};

// Two waits in a row tell the reset modes apart: a manual-reset event answers both alike, while an
// auto-reset event's first successful wait consumes the signal, so "auto, one wait takes it"
// expects WAIT_OBJECT_0 and then WAIT_TIMEOUT.
TEST_P(EventTest, WaitResultsFollowResetModeAndState) {
  const EventCase cases[] = {
      {"manual, clear", ResetMode::Manual, false, false, false, WAIT_TIMEOUT, WAIT_TIMEOUT},
      {"manual, set stays set", ResetMode::Manual, true, false, false, WAIT_OBJECT_0, WAIT_OBJECT_0},
      {"manual, set then reset", ResetMode::Manual, true, false, true, WAIT_TIMEOUT, WAIT_TIMEOUT},
      {"manual, set later", ResetMode::Manual, false, true, false, WAIT_OBJECT_0, WAIT_OBJECT_0},
      {"auto, clear", ResetMode::Auto, false, false, false, WAIT_TIMEOUT, WAIT_TIMEOUT},
      {"auto, one wait takes it", ResetMode::Auto, true, false, false, WAIT_OBJECT_0, WAIT_TIMEOUT},
      {"auto, set later", ResetMode::Auto, false, true, false, WAIT_OBJECT_0, WAIT_TIMEOUT},
      {"auto, set then reset", ResetMode::Auto, false, true, true, WAIT_TIMEOUT, WAIT_TIMEOUT},
  };
  int n = 0;
  for (const EventCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Named parameters give each case a name of its own, such as "Local\\event0" and then
    // "Local\\event1", so no case opens an earlier case's object; unnamed cases stay "" and leave
    // n unchanged.
    const std::string name = GetParam().empty() ? "" : GetParam() + std::to_string(n++);
    NamedEvent event = NamedEvent::Create(name, EventOptions{c.reset, c.initially_set});
    ASSERT_TRUE(event.IsValid());
    // ERROR_SUCCESS after Create shows that the name was new rather than an existing object being
    // opened.
    EXPECT_EQ(LastError(), win::ERROR_SUCCESS);
    if (c.set_before) {
      ASSERT_TRUE(event.Set());
      // A second Set on a set event still succeeds but does not count: the auto-reset cases still
      // time out on their second wait.
      ASSERT_TRUE(event.Set());  // twice is once
    }
    if (c.reset_before) {
      ASSERT_TRUE(event.Reset());
    }
    // The free function and the member Wait must see the same signal state.
    EXPECT_EQ(WaitForSingleObject(event, 0), c.first_wait);
    EXPECT_EQ(event.Wait(10), c.second_wait);
  }
}

TEST_P(EventTest, SetWakesWaiterOfAnotherThread) {
  const std::string name = GetParam().empty() ? "" : GetParam() + "wake";
  NamedEvent event = NamedEvent::Create(name, EventOptions{ResetMode::Auto, false});
  ASSERT_TRUE(event.IsValid());
  std::uint32_t result = win::WAIT_FAILED;
  // Set may run before or after the thread starts waiting, and either order must yield
  // WAIT_OBJECT_0; result is read only after join.
  std::thread waiter([&] { result = event.Wait(win::INFINITE); });
  ASSERT_TRUE(event.Set());
  waiter.join();
  EXPECT_EQ(result, WAIT_OBJECT_0);
  // The waiter's wake consumed the auto-reset signal.
  EXPECT_EQ(event.Wait(0), WAIT_TIMEOUT);
}

INSTANTIATE_TEST_SUITE_P(Names, EventTest, ::testing::Values("", "Local\\event", "Global\\event"),
                         [](const auto& info) {
                           // Names the test variants "Unnamed", "Local" and "Global", taking the
                           // part before the backslash.
                           return info.param.empty() ? std::string("Unnamed")
                                                     : info.param.substr(0, info.param.find('\\'));
                         });

// A default-constructed NamedEvent has no handle, and every call on it fails with
// ERROR_INVALID_HANDLE.
TEST(EventHandleTest, EmptyHandleFailsEveryCall) {
  NamedEvent none;
  EXPECT_FALSE(none.Set());
  EXPECT_EQ(LastError(), win::ERROR_INVALID_HANDLE);
  EXPECT_EQ(none.Wait(0), win::WAIT_FAILED);
  EXPECT_EQ(LastError(), win::ERROR_INVALID_HANDLE);
}

TEST(EventHandleTest, LockLikeNeedsAutoReset) {
  EventOptions options;
  options.reset = ResetMode::Manual;
  options.lock_like = true;
  EXPECT_FALSE(NamedEvent::Create("Global\\lock", options).IsValid());
  EXPECT_EQ(LastError(), win::ERROR_INVALID_PARAMETER);
}

// A handle opened with Synchronize access alone may wait but not signal, yet it sees the owner's
// Set.
TEST(EventHandleTest, OnlyModifyAccessMaySignal) {
  NamedEvent owner = NamedEvent::Create("Global\\rights", EventOptions{});
  NamedEvent waiter = NamedEvent::Open("Global\\rights", Access::Synchronize);
  ASSERT_TRUE(waiter.IsValid());
  EXPECT_FALSE(waiter.Set());
  EXPECT_EQ(LastError(), win::ERROR_ACCESS_DENIED);
  ASSERT_TRUE(owner.Set());
  EXPECT_EQ(waiter.Wait(0), WAIT_OBJECT_0);
}

}  // namespace
}  // namespace pw::platform::sync
