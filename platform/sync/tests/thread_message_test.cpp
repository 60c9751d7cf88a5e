// Thread messages beside posted work: posting from another thread, peeking without running work, the quit message.
#include <gtest/gtest.h>

#include <thread>

#include "platform/sync/message_queue.h"
#include "platform/sync/named_event.h"
#include "platform/sync/thread_message.h"
#include "platform/win_error.h"

namespace pw::platform::sync {
namespace {

// Posted work and thread messages share the current thread's queue, but PeekMessage returns only
// the messages and leaves the posted closure waiting.
TEST(ThreadMessageTest, PeekTakesMessagesInOrderAndRunsNoPostedWork) {
  const ThreadMessageQueue queue = ThreadMessageQueue::Current();
  bool ran = false;
  ASSERT_TRUE(queue.Post([&] { ran = true; }));
  std::thread poster([&] {
    // Each message is {id, wParam, lParam}; wParam is unsigned and lParam is signed, so -3 comes
    // back unchanged.
    EXPECT_TRUE(PostThreadMessage(queue, {kWmUser + 1, 7, -3}));
    EXPECT_TRUE(PostThreadMessage(queue, {kWmUser + 2, 0, 0}));
  });
  // Joining before peeking makes sure both messages are queued before the first look.
  poster.join();
  ThreadMessage message;
  // kPmNoRemove leaves the message in place, so the next removing peek returns the same one.
  ASSERT_TRUE(PeekMessage(&message, kPmNoRemove));
  EXPECT_EQ(message.message, kWmUser + 1);
  ASSERT_TRUE(PeekMessage(&message, kPmRemove));
  EXPECT_EQ(message.message, kWmUser + 1);
  EXPECT_EQ(message.wParam, 7u);
  EXPECT_EQ(message.lParam, -3);
  ASSERT_TRUE(PeekMessage(&message, kPmRemove));
  EXPECT_EQ(message.message, kWmUser + 2);
  EXPECT_FALSE(PeekMessage(&message, kPmRemove));
  EXPECT_FALSE(ran);
  // Only dispatching runs the posted closure; it reports 1 for the one closure that was queued.
  EXPECT_EQ(DispatchThreadMessages(), 1u);
  EXPECT_TRUE(ran);
}

TEST(ThreadMessageTest, MessageWakesTheWaitAndQuitComesAfterTheOtherMessagesOnce) {
  NamedEvent never = NamedEvent::Create("", EventOptions{ResetMode::Manual, false});
  const Waitable* objects[] = {&never};
  const ThreadMessageQueue queue = ThreadMessageQueue::Current();
  std::thread poster([&] { PostThreadMessage(queue, {kWmUser, 0, 0}); });
  // The event is never set, and with one object in the list, index 1 (one past the objects) means
  // a message woke the wait.
  EXPECT_EQ(MsgWaitForMultipleObjects(objects, false, 60000), win::WAIT_OBJECT_0 + 1);
  poster.join();

  // The quit is queued behind the message already waiting and carries the exit code in wParam.
  PostQuitMessage(5);
  ThreadMessage message;
  ASSERT_TRUE(PeekMessage(&message, kPmRemove));
  EXPECT_EQ(message.message, kWmUser);
  ASSERT_TRUE(PeekMessage(&message, kPmRemove));
  EXPECT_EQ(message.message, kWmQuit);
  EXPECT_EQ(message.wParam, 5u);
  // After the quit has been taken, nothing is left, so a quit is delivered only once.
  EXPECT_FALSE(PeekMessage(&message, kPmRemove));

  // A pumping wait sees a quit once, and leaves it for the loop that peeks.
  PostQuitMessage(0);
  // The 50 ms pumping wait ends in a timeout instead of returning for the quit.
  EXPECT_EQ(WaitDispatchingMessages(never, 50), win::WAIT_TIMEOUT);
  ASSERT_TRUE(PeekMessage(&message, kPmRemove));
  EXPECT_EQ(message.message, kWmQuit);
}

}  // namespace
}  // namespace pw::platform::sync
