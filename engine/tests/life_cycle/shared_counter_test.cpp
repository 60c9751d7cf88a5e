// The shared attach count's file, which every account may write: cut or locked by another, it harms nobody.
#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "life_cycle/shared_counter.h"
#include "platform/root.h"
#include "platform/unique_fd.h"

namespace pw::engine {
namespace {

// Both tests build the counter on this file and also reach it by its path, as a process outside
// the counter would.
std::filesystem::path CounterFile() { return platform::EnsureAreaFolder(platform::Area::Objects) / "PW5150.Shared"; }

TEST(SharedCounterFile, CutByAnotherAccountCrashesNobody) {
  SharedCounter counter(CounterFile());
  ASSERT_TRUE(counter.valid());
  EXPECT_EQ(counter.Add(2), 2);
  // The file is cut to zero bytes behind the counter; the next Load reads the empty file as 0, and
  // Add counts on from there instead of failing.
  ASSERT_EQ(::truncate(CounterFile().c_str(), 0), 0);
  EXPECT_EQ(counter.Load(), 0);
  EXPECT_EQ(counter.Add(1), 1);
  EXPECT_EQ(counter.Add(-1), 0);
}

TEST(SharedCounterFile, LockHeldByAnotherAccountStallsNobody) {
  SharedCounter counter(CounterFile());
  ASSERT_TRUE(counter.valid());
  EXPECT_EQ(counter.Add(1), 1);
  platform::UniqueFd other(::open(CounterFile().c_str(), O_RDONLY | O_CLOEXEC));
  // LOCK_NB makes the test fail at once, not hang, if the counter still held the lock after its
  // Add.
  ASSERT_EQ(::flock(other.get(), LOCK_EX | LOCK_NB), 0);
  const auto start = std::chrono::steady_clock::now();
  // With the lock held elsewhere, Add gives up with no value instead of waiting for it.
  EXPECT_EQ(counter.Add(1), std::nullopt);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
  ::flock(other.get(), LOCK_UN);
  // Once the lock is released, Add goes on from the stored 1, so the refused Add changed nothing.
  EXPECT_EQ(counter.Add(1), 2);
}

}  // namespace
}  // namespace pw::engine
