// Thread message queues and the waits that run posted work.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/sync/last_error.h"
#include "platform/sync/message_queue.h"
#include "platform/sync/named_event.h"
#include "platform/win_error.h"

namespace pw::platform::sync {
namespace {

using win::WAIT_OBJECT_0;
using win::WAIT_TIMEOUT;

// Posted work runs only when the waiting thread pumps, so all three items run on this thread in
// post order. The third item sets the manual-reset event, which ends the wait; 60000 ms is only a
// ceiling.
TEST(MessageQueueTest, PumpingWaitRunsPostedWorkOnItsOwnThreadUntilTheEventComes) {
  NamedEvent done = NamedEvent::Create("Global\\done", EventOptions{ResetMode::Manual, false});
  const ThreadMessageQueue queue = ThreadMessageQueue::Current();
  const std::thread::id self = std::this_thread::get_id();
  std::vector<int> ran;
  // Each item ANDs its own check into this flag, so a single item run on another thread leaves it
  // false for good.
  bool on_own_thread = true;
  std::thread poster([&] {
    for (int i = 0; i < 3; ++i) {
      queue.Post([&, i] {
        on_own_thread = on_own_thread && std::this_thread::get_id() == self;
        ran.push_back(i);
        // The last item ends the wait from inside the work itself.
        if (i == 2) done.Set();
      });
    }
  });
  EXPECT_EQ(WaitDispatchingMessages(done, 60000), WAIT_OBJECT_0);
  poster.join();
  EXPECT_EQ(ran, (std::vector<int>{0, 1, 2}));
  EXPECT_TRUE(on_own_thread);
}

// Queued work is reported as WAIT_OBJECT_0 plus the object count (here 0 + 1) and left queued;
// DispatchThreadMessages runs it and returns how many items ran.
TEST(MessageQueueTest, MessageWaitAnswersForQueuedWorkWithoutRunningIt) {
  NamedEvent event = NamedEvent::Create("", EventOptions{});
  const Waitable* objects[] = {&event};
  EXPECT_EQ(MsgWaitForMultipleObjects(objects, false, 0), WAIT_TIMEOUT);
  int ran = 0;
  ASSERT_TRUE(ThreadMessageQueue::Current().Post([&] { ++ran; }));
  EXPECT_EQ(MsgWaitForMultipleObjects(objects, false, 60000), WAIT_OBJECT_0 + 1);
  EXPECT_EQ(ran, 0);
  EXPECT_EQ(DispatchThreadMessages(), 1u);
  EXPECT_EQ(ran, 1);
  // With no objects it is a wait for work alone.
  EXPECT_EQ(MsgWaitForMultipleObjects({}, false, 10), WAIT_TIMEOUT);
  // With the queue drained and the event set, the object's own index 0 comes back.
  ASSERT_TRUE(event.Set());
  EXPECT_EQ(MsgWaitForMultipleObjects(objects, false, 0), WAIT_OBJECT_0);
}

TEST(MessageQueueTest, PostFromAnotherThreadWakesASleepingMessageWait) {
  // A named event and none: the post must end the sleep either way.
  NamedEvent event = NamedEvent::Create("Global\\never", EventOptions{});
  const Waitable* objects[] = {&event};
  for (const bool with_object : {true, false}) {
    SCOPED_TRACE(with_object ? "object" : "no object");
    const ThreadMessageQueue queue = ThreadMessageQueue::Current();
    // The post may land before or after the wait begins sleeping; either way the infinite wait
    // must return.
    std::thread poster([&] { queue.Post([] {}); });
    const std::span<const Waitable* const> span =
        with_object ? std::span<const Waitable* const>(objects) : std::span<const Waitable* const>();
    // The work index equals span.size(): 1 with the event, 0 without it.
    EXPECT_EQ(MsgWaitForMultipleObjects(span, false, win::INFINITE), WAIT_OBJECT_0 + span.size());
    poster.join();
    // The wait left the item queued, so exactly one runs here.
    EXPECT_EQ(DispatchThreadMessages(), 1u);
  }
}

TEST(MessageQueueTest, WorkThatKeepsComingDoesNotStretchThePumpingWait) {
  NamedEvent never = NamedEvent::Create("", EventOptions{});
  std::atomic<bool> stop{false};
  const ThreadMessageQueue queue = ThreadMessageQueue::Current();
  std::thread poster([&] {
    while (!stop.load()) {
      queue.Post([] {});
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  // The 50 ms limit bounds the whole pumping wait, even though new work arrives about every
  // millisecond and is run inside it.
  EXPECT_EQ(WaitDispatchingMessages(never, 50), WAIT_TIMEOUT);
  stop.store(true);
  poster.join();
  // Runs items posted before the poster stopped, so none are left on this thread's queue.
  DispatchThreadMessages();
}

TEST(MessageQueueTest, PostToAnEndedThreadFails) {
  ThreadMessageQueue queue = ThreadMessageQueue::Current();
  // The handle now names the queue of a thread that has already ended by the join, so Post reports
  // false.
  std::thread owner([&] { queue = ThreadMessageQueue::Current(); });
  owner.join();
  EXPECT_FALSE(queue.Post([] {}));
}

}  // namespace
}  // namespace pw::platform::sync
