// The scan job's thread, event and mutex wrappers.
#include <gtest/gtest.h>

#include "transport/os_wrappers.h"

namespace pw::engine::os {
namespace {

TEST(TransportOsWrappersTest, WaitReleasesTheMutexUntilTheEventComes) {
  Mutex mutex;
  AutoEvent event;
  int shared = 0;
  mutex.Wait();
  ThreadHandle thread;
  ASSERT_TRUE(thread.Start([&] {
    mutex.Wait();  // only possible while the waiter has let the mutex go
    shared = 1;
    mutex.Release();
    event.Set();
  }));
  EXPECT_TRUE(ReleaseAndWait(mutex, event));
  EXPECT_EQ(shared, 1);
  mutex.Release();
  thread.Wait();
  EXPECT_FALSE(thread.CloseAndClear());
  EXPECT_FALSE(event.WaitFor(0)) << "an auto-reset event is consumed by its wait";
}

}  // namespace
}  // namespace pw::engine::os
