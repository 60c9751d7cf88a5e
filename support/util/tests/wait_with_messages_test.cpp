// The wait that keeps running the work posted to the calling thread.
#include <gtest/gtest.h>

#include <thread>

#include "platform/sync/message_queue.h"
#include "platform/sync/named_event.h"
#include "platform/win_error.h"
#include "support/util/wait_with_messages.h"

namespace pw::support {
namespace {

using platform::sync::EventOptions;
using platform::sync::NamedEvent;
using platform::sync::ThreadMessageQueue;

// Each case fixes the event state, the amount of posted work and the timeout, then checks the wait
// result. Posted work must run even when the timeout is zero.
TEST(UtilWaitWithMessagesTest, ResultsAndPostedWork) {
  struct Case {
    const char* what;
    bool set;
    int posted;
    std::uint32_t milliseconds;
    std::uint32_t result;
  };
  const Case cases[] = {
      {"set, no wait", true, 0, 0, win::WAIT_OBJECT_0},
      {"not set, no wait", false, 0, 0, win::WAIT_TIMEOUT},
      {"not set, work waiting, no wait", false, 3, 0, win::WAIT_TIMEOUT},
      {"set, work waiting, no wait", true, 2, 0, win::WAIT_OBJECT_0},
      {"not set, short wait", false, 1, 20, win::WAIT_TIMEOUT},
  };
  for (const Case& c : cases) {
    // An empty name gives an unnamed event that is local to this test.
    const NamedEvent event = NamedEvent::Create(std::u16string_view(), EventOptions{});
    ASSERT_TRUE(event);
    if (c.set) event.Set();
    int ran = 0;
    // The work is posted to this thread's own queue, so only a wait that dispatches messages can
    // run it.
    for (int i = 0; i < c.posted; ++i) ThreadMessageQueue::Current().Post([&ran] { ++ran; });
    EXPECT_EQ(WaitWithMessages(event, c.milliseconds), c.result) << c.what;
    // A set object may end the wait before the work ran; otherwise it all ran.
    if (!c.set) {
      EXPECT_EQ(ran, c.posted) << c.what;
    }
    // Runs anything left over, so that no posted work, with its reference to this iteration's
    // `ran`, leaks into the next case.
    platform::sync::DispatchThreadMessages();
  }
  // A default-constructed event cannot be waited on, so the wait fails.
  EXPECT_EQ(WaitWithMessages(NamedEvent(), 0), win::WAIT_FAILED);
}

TEST(UtilWaitWithMessagesTest, WorkPostedFromAnotherThreadRunsOnTheWaiter) {
  const NamedEvent event = NamedEvent::Create(std::u16string_view(), EventOptions{});
  // The waiter's queue is taken on this thread before the poster starts.
  const ThreadMessageQueue waiter = ThreadMessageQueue::Current();
  const auto waiter_id = std::this_thread::get_id();
  std::thread::id ran_on;
  std::thread poster([&] {
    // The posted work sets the event, so the infinite wait can end only after the work has run on
    // the waiting thread.
    waiter.Post([&] {
      ran_on = std::this_thread::get_id();
      event.Set();
    });
  });
  EXPECT_EQ(WaitWithMessages(event, win::INFINITE), win::WAIT_OBJECT_0);
  poster.join();
  // Proves that the work ran on the waiter, not on the posting thread.
  EXPECT_EQ(ran_on, waiter_id);
}

}  // namespace
}  // namespace pw::support
