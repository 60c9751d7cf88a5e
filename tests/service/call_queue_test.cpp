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
  QueuedCall Call(const std::string& client, std::uint64_t cost, const std::string& label) {
    return QueuedCall{client, cost, [this, label] { order.push_back(label); }};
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
