// The service's call queue: one client's order, fair share between clients, bounds, and the drop at stop.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "call_queue.h"

namespace pw::hal::service {
namespace {

struct Served {
  std::vector<std::string> order;
  QueuedCall Call(const std::string& client, std::uint64_t cost, const std::string& label, std::uint32_t account = 0) {
    return QueuedCall{client, cost, [this, label] { order.push_back(label); }, account};
  }
};

void ServeAll(CallQueue& queue) {
  while (auto next = queue.Pop()) next->serve();
}

// A client of costly calls with many waiting does not hold back another's
// cheap call: that one goes next, and each client's own calls keep their order.
TEST(CallQueueTest, ACheapCallPassesACostlyBacklogAndEachClientKeepsItsOrder) {
  CallQueue queue({16, 256});
  Served served;
  for (int i = 0; i < 4; ++i) {
    auto call = served.Call(":1.hog", 32, "hog" + std::to_string(i));
    ASSERT_TRUE(queue.Push(call));
  }
  auto first = queue.Pop();
  first->serve();
  auto scan1 = served.Call(":1.scan", 1, "scan1");
  auto scan2 = served.Call(":1.scan", 1, "scan2");
  ASSERT_TRUE(queue.Push(scan1));
  ASSERT_TRUE(queue.Push(scan2));
  ServeAll(queue);
  EXPECT_EQ(served.order, (std::vector<std::string>{"hog0", "scan1", "scan2", "hog1", "hog2", "hog3"}));
}

TEST(CallQueueTest, ClientsAndTheQueueAreBoundedButTheServicesOwnWorkIsNot) {
  CallQueue queue({2, 3});
  Served served;
  auto a1 = served.Call(":1.a", 1, "a1");
  auto a2 = served.Call(":1.a", 1, "a2");
  auto a3 = served.Call(":1.a", 1, "a3");
  auto b1 = served.Call(":1.b", 1, "b1");
  auto c1 = served.Call(":1.c", 1, "c1");
  auto own = served.Call("", 1, "own");
  EXPECT_TRUE(queue.Push(a1));
  EXPECT_TRUE(queue.Push(a2));
  EXPECT_FALSE(queue.Push(a3));  // its client is full
  EXPECT_TRUE(queue.Push(b1));
  EXPECT_FALSE(queue.Push(c1));  // the queue is full
  EXPECT_TRUE(queue.Push(own));
  EXPECT_EQ(queue.Size(), 4u);
}

// An account of many connections had a share of the service thread for each
// of them: another account's one client waited behind all of their calls.
// Shares go by account, and within an account by client.
TEST(CallQueueTest, ServiceIsSharedByAccountThenByClient) {
  CallQueue queue({16, 256, 32});
  Served served;
  for (int c = 0; c < 4; ++c) {
    for (int i = 0; i < 2; ++i) {
      auto call = served.Call(":1.hog" + std::to_string(c), 1, "hog" + std::to_string(c) + std::to_string(i), 1000);
      ASSERT_TRUE(queue.Push(call));
    }
  }
  for (int i = 0; i < 3; ++i) {
    auto call = served.Call(":1.scan", 1, "scan" + std::to_string(i), 0);
    ASSERT_TRUE(queue.Push(call));
  }
  ServeAll(queue);
  // The hogs' account and the scan's take turns; the hogs' clients take turns within theirs.
  EXPECT_EQ(served.order, (std::vector<std::string>{"scan0", "hog00", "scan1", "hog10", "scan2", "hog20", "hog30",
                                                    "hog01", "hog11", "hog21", "hog31"}));
}

// Eight accounts that each fill their share fill the places in all; an account
// with nothing waiting (and nothing held before the queue) still finds one of
// the reserve's, but only for its first call, and only while the reserve lasts.
TEST(CallQueueTest, AnAccountWithNothingWaitingFindsTheReserveWhenAllPlacesAreTaken) {
  CallQueue queue({2, 16, 2, 2});
  Served served;
  for (std::uint32_t account = 1; account <= 8; ++account) {
    for (int i = 0; i < 2; ++i) {
      auto call = served.Call(":1." + std::to_string(account), 1, "flood", account);
      ASSERT_TRUE(queue.Push(call));
    }
  }
  auto first = served.Call(":1.root", 1, "root1", 0);
  auto second = served.Call(":1.root", 1, "root2", 0);
  auto held_elsewhere = served.Call(":1.other", 1, "other", 20);
  auto another = served.Call(":1.another", 1, "another", 21);
  auto third_idle = served.Call(":1.third", 1, "third", 22);
  EXPECT_TRUE(queue.Push(first));
  EXPECT_FALSE(queue.Push(second));                // root now has a call waiting
  EXPECT_FALSE(queue.Push(held_elsewhere, true));  // its account has calls held back
  EXPECT_TRUE(queue.Push(another));
  EXPECT_FALSE(queue.Push(third_idle));  // the reserve is taken too
  EXPECT_EQ(queue.Size(), 18u);
}

// Closing destroys what waits at once, on the closing thread, and nothing is
// served or queued afterwards.
TEST(CallQueueTest, CloseDropsWhatWaitsAndRefusesTheRest) {
  CallQueue queue({16, 256});
  auto alive = std::make_shared<int>(0);
  QueuedCall call{":1.a", 1, [alive] {}};
  ASSERT_TRUE(queue.Push(call));
  queue.Close();
  EXPECT_EQ(alive.use_count(), 1);
  EXPECT_FALSE(queue.Pop());
  QueuedCall later{":1.a", 1, [] {}};
  EXPECT_FALSE(queue.Push(later));
}

}  // namespace
}  // namespace pw::hal::service
