// Lock-like events: only the handle that holds the take gives it back, and the others are told why.
#include <gtest/gtest.h>

#include "platform/sync/last_error.h"
#include "platform/sync/named_event.h"
#include "platform/win_error.h"

namespace pw::platform::sync {
namespace {

EventOptions LockOptions() {
  EventOptions options;
  options.reset = ResetMode::Auto;
  options.lock_like = true;
  return options;
}

// Each handle opens the token anew, so two handles in one process compete as
// two processes would.
TEST(LockEventTest, SetOnAHandleThatDoesNotHoldTheTakeFailsWithNotOwner) {
  for (const char* name : {"Global\\held-lock", "held-lock"}) {
    SCOPED_TRACE(name);
    NamedEvent holder = NamedEvent::Create(name, LockOptions());  // made not set: the maker holds it
    ASSERT_TRUE(holder.IsValid());
    NamedEvent other = NamedEvent::Open(name);
    ASSERT_TRUE(other.IsValid());

    EXPECT_FALSE(other.Set());
    EXPECT_EQ(LastError(), kErrorNotOwner);
    EXPECT_EQ(other.Wait(0), win::WAIT_TIMEOUT);  // still held

    ASSERT_TRUE(holder.Set());
    // Free now: a Set from a handle holding nothing changes nothing, and the
    // other handle takes it.
    EXPECT_TRUE(other.Set());
    EXPECT_EQ(LastError(), win::ERROR_SUCCESS);
    EXPECT_EQ(other.Wait(0), win::WAIT_OBJECT_0);
    EXPECT_FALSE(holder.Set());
    EXPECT_EQ(LastError(), kErrorNotOwner);
    EXPECT_TRUE(other.Set());
  }
}

}  // namespace
}  // namespace pw::platform::sync
