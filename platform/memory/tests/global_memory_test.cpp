// Global memory: handle ids, locking, sizes and freeing.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/memory/global_memory.h"

namespace pw::platform::memory {
namespace {

TEST(GlobalMemoryTest, ZeroFilledBlockLocksToItsBytesAndFreesOnce) {
  const HGLOBAL handle = GlobalAlloc(kGhnd, 22);
  ASSERT_NE(handle, 0u);
  EXPECT_EQ(GlobalSize(handle), 22u);
  auto* bytes = static_cast<unsigned char*>(GlobalLock(handle));
  ASSERT_NE(bytes, nullptr);
  // Each byte must be zero right after allocation with kGhnd.
  for (int i = 0; i < 22; ++i) EXPECT_EQ(bytes[i], 0) << i;
  std::memset(bytes, 0xAB, 22);
  // This second lock raises the count to 2, so the next unlock returns true and the one after it
  // false.
  EXPECT_EQ(GlobalLock(handle), bytes);  // blocks never move
  EXPECT_TRUE(GlobalUnlock(handle));
  EXPECT_FALSE(GlobalUnlock(handle));
  EXPECT_FALSE(GlobalUnlock(handle));  // not locked any more
  EXPECT_EQ(GlobalFree(handle), 0u);
  // A second free finds no block and hands the handle back as its failure result.
  EXPECT_EQ(GlobalFree(handle), handle);
  EXPECT_EQ(GlobalSize(handle), 0u);
  EXPECT_EQ(GlobalLock(handle), nullptr);
}

TEST(GlobalMemoryTest, HandlesAreDistinctIdsAndUnknownOnesAreRefused) {
  GlobalBlock a(GlobalAlloc(kGmemMoveable, 8));
  GlobalBlock b(GlobalAlloc(kGmemMoveable, 8));
  ASSERT_NE(a.get(), 0u);
  ASSERT_NE(b.get(), 0u);
  EXPECT_NE(a.get(), b.get());
  EXPECT_EQ(GlobalLock(0), nullptr);
  EXPECT_EQ(GlobalSize(0), 0u);
  // A zero-size block still gets a nonzero handle, but it has no data to lock.
  const HGLOBAL empty = GlobalAlloc(kGhnd, 0);
  ASSERT_NE(empty, 0u);
  EXPECT_EQ(GlobalLock(empty), nullptr);
  EXPECT_EQ(GlobalFree(empty), 0u);
}

}  // namespace
}  // namespace pw::platform::memory
