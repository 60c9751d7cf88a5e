// The places for waiting calls per account, and the pace entries of clients that have left.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "call_pacer.h"
#include "call_queue.h"

namespace pw::hal::service {
namespace {

using namespace std::chrono_literals;

TEST(CallPlacesTest, AnAccountsConnectionsTogetherWaitWithinTheAccountsBound) {
  CallQueue queue({/*per_client=*/2, /*total=*/8, /*per_account=*/3});
  const auto push = [&](const std::string& client, std::uint32_t account) {
    QueuedCall call{client, 1, [] {}, account};
    return queue.Push(call);
  };
  EXPECT_TRUE(push(":1.a", 1000));
  EXPECT_TRUE(push(":1.a", 1000));
  EXPECT_TRUE(push(":1.b", 1000));
  // A third connection of the same account, and a second call of the second, find no place.
  EXPECT_FALSE(push(":1.c", 1000));
  EXPECT_FALSE(push(":1.b", 1000));
  // Another account's calls do.
  EXPECT_TRUE(push(":1.root", 0));
  // The service's own work is never refused, and is no account's.
  EXPECT_TRUE(push("", 1000));
  // A served call gives its account's place back.
  while (queue.Pop()) {
  }
  EXPECT_TRUE(push(":1.c", 1000));
}

// An answer charged after its client left the bus once brought the client's
// entry back, and nothing removed it again.
TEST(CallPlacesTest, AClientThatLeftWhileItsAnswerWasServedKeepsNoPaceEntry) {
  CallPacer pacer({1000, 2000});
  const auto now = CallPacer::Clock::time_point{} + 1h;
  pacer.Admit(":1.gone", 10, now);
  pacer.Admit(":1.stays", 10, now);
  pacer.Forget(":1.gone");
  pacer.Charge(":1.gone", 60'000, now);
  EXPECT_EQ(pacer.Size(), 1u);
  // A client still here is charged as before.
  pacer.Charge(":1.stays", 5000, now);
  EXPECT_EQ(pacer.Admit(":1.stays", 0, now), now + 3010ms);
}

}  // namespace
}  // namespace pw::hal::service
