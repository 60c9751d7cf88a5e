// Two-side reads in alternating chunks split into front then rear.
#include "background/deinterleave.h"

#include <gtest/gtest.h>

namespace pw::engine {
namespace {

TEST(DeinterleaveSides, AlternatesChunksAndStopsEachSideAtItsSize) {
  struct Case {
    std::vector<std::uint8_t> data;
    std::uint64_t side, chunk;
    std::vector<std::uint8_t> expected;
  };
  const Case cases[] = {
      {{1, 2, 11, 12, 3, 4, 13, 14}, 4, 2, {1, 2, 3, 4, 11, 12, 13, 14}},
      // A chunk that does not divide the side: the last chunk of each side is short.
      {{1, 2, 3, 11, 12, 13, 4, 14}, 4, 3, {1, 2, 3, 4, 11, 12, 13, 14}},
      // One chunk per side: front first as read.
      {{1, 2, 11, 12}, 2, 2, {1, 2, 11, 12}},
      // A short read leaves the rest zero; no chunk at all leaves both sides zero.
      {{1, 2, 11}, 2, 2, {1, 2, 11, 0}},
      {{1, 2, 11, 12}, 2, 0, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DeinterleaveSides(c.data, c.side, c.chunk), c.expected);
  }
}

}  // namespace
}  // namespace pw::engine
