// The block pool keeps touched memory until it is closed, and frees what comes back after.
#include "pipe/pipe_block_pool.h"

#include <gtest/gtest.h>

namespace pw::engine {
namespace {

PipeBlockMemory TouchedBlock(PipeBlockPool& pool) {
  PipeBlockMemory memory = pool.Take();
  EXPECT_TRUE(memory);
  memory.MarkTouched();
  return memory;
}

TEST(PipeBlockPool, KeepsTouchedBlocksUntilClosedThenFreesWhatComesBack) {
  PipeBlockPool pool;
  pool.Give(pool.Take());  // untouched: not worth keeping
  EXPECT_EQ(pool.KeptBlocks(), 0u);
  pool.Give(TouchedBlock(pool));
  EXPECT_EQ(pool.KeptBlocks(), 1u);
  pool.Close();
  EXPECT_EQ(pool.KeptBlocks(), 0u);
  // A pipe that ends after the library's static destruction still gives its memory back.
  pool.Give(TouchedBlock(pool));
  EXPECT_EQ(pool.KeptBlocks(), 0u);
}

}  // namespace
}  // namespace pw::engine
