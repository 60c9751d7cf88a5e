// Mirroring, padding and passing lines unchanged.
#include <gtest/gtest.h>

#include "imaging/geometry/horizontal_mirror.h"
#include "imaging/geometry/left_right_padding.h"
#include "imaging/geometry/no_processing.h"
#include "vector_sink.h"

namespace pw::engine::geometry {
namespace {

using fixture::Bytes;
using fixture::RunBlock;
using fixture::VectorSink;

TEST(HorizontalMirror, ReversesPixelsAndKeepsTheirBytes) {
  // Each case gives a line in pixels and bytes per pixel. Input past the last whole line is
  // dropped, like the stray 9, and zero pixels give no output even when input is present.
  struct Case {
    std::uint32_t pixels, bytes;
    Bytes input, expected;
  } const cases[] = {
      {3, 2, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, {5, 6, 3, 4, 1, 2, 11, 12, 9, 10, 7, 8}},
      {4, 1, {1, 2, 3, 4, 9}, {4, 3, 2, 1}},
      {1, 3, {1, 2, 3}, {1, 2, 3}},
      {0, 3, {1, 2, 3}, {}},
  };
  for (const auto& c : cases) {
    HorizontalMirror stage;
    stage.Prepare({c.pixels, c.bytes});
    EXPECT_EQ(RunBlock(stage, c.input), c.expected) << c.pixels << " pixels of " << c.bytes;
  }
}

TEST(LeftRightPadding, PadsEveryLineOnBothSides) {
  LeftRightPadding stage;
  // Fields are pixels, left count, right count and fill byte: each 2-byte line gets one 0xAA
  // before it and three after it, and the fifth input byte is not a whole line.
  stage.Prepare({2, 1, 3, 0xAA, {}});
  EXPECT_EQ(RunBlock(stage, {1, 2, 3, 4, 5}),
            (Bytes{0xAA, 1, 2, 0xAA, 0xAA, 0xAA, 0xAA, 3, 4, 0xAA, 0xAA, 0xAA}));
  LeftRightPadding none;
  // Zero pixels per line give no output at all.
  none.Prepare({0, 2, 2, 0, {}});
  EXPECT_TRUE(RunBlock(none, {1, 2, 3}).empty());
}

TEST(NoProcessing, CopiesTheBlock) {
  const Bytes block{9, 8, 7};
  VectorSink sink;
  // Starts at 99 so the check can see CopyBlock set it.
  std::size_t produced = 99;
  ASSERT_FALSE(CopyBlock(block.data(), block.size(), sink, produced));
  EXPECT_EQ(sink.Take(produced), block);
  // A null block of length 0 is no fault and reports 0 bytes produced.
  ASSERT_FALSE(CopyBlock(nullptr, 0, sink, produced));
  EXPECT_EQ(produced, 0u);
}

}  // namespace
}  // namespace pw::engine::geometry
