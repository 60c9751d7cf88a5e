// Nearest and high-quality scaling: picks, line counts per block and pages split into blocks.
#include <gtest/gtest.h>

#include "imaging/geometry/high_quality_scale.h"
#include "imaging/geometry/nearest_scale.h"
#include "vector_sink.h"

namespace pw::engine::geometry {
namespace {

using fixture::Bytes;
using fixture::Pattern;
using fixture::RunBlock;
using fixture::RunPage;

ScaleBlock Scale(std::uint32_t src_width, std::uint32_t src_length, std::uint32_t dest_width,
                 std::uint32_t dest_length, bool color = false) {
  ScaleBlock block{};
  block.dwSrcWidth = src_width;
  block.dwSrcLength = src_length;
  block.dwDestWidth = dest_width;
  block.dwDestLength = dest_length;
  block.blColor = color ? 1 : 0;
  return block;
}

ScaleBlock ByRate(std::uint32_t src_width, std::uint32_t dest_width, std::uint32_t numerator,
                  std::uint32_t denominator) {
  // Line counts of some other job: by rate they must not matter.
  ScaleBlock block = Scale(src_width, 7, dest_width, 5000);
  block.blYByRate = 1;
  block.dwYRateFraction[0] = numerator;
  block.dwYRateFraction[1] = denominator;
  return block;
}

struct NearestCase {
  const char* name;
  ScaleBlock block;
  Bytes input;
  Bytes expected;
};

TEST(NearestScale, PicksTheTruncatedSourcePosition) {
  const NearestCase cases[] = {
      // Columns trunc(i × 4 ÷ 3) = 0, 1, 2; lines trunc(i × 2 ÷ 1).
      {"grey 4x2 to 3x1", Scale(4, 2, 3, 1), {10, 20, 30, 40, 50, 60, 70, 80}, {10, 20, 30}},
      // Columns trunc(i × 2 ÷ 5) = 0 0 0 1 1; lines 0 0 1 1 (one block: copies).
      {"grey 2x2 to 5x4", Scale(2, 2, 5, 4), {1, 2, 3, 4},
       {1, 1, 1, 2, 2, 1, 1, 1, 2, 2, 3, 3, 3, 4, 4, 3, 3, 3, 4, 4}},
      // Colour keeps each pixel's three bytes together: pixels 0 and 2 of 3... of 4.
      {"colour 4x1 to 2x1", Scale(4, 1, 2, 1, true), {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12},
       {1, 2, 3, 7, 8, 9}},
      // By rate 1/2, four lines give two: lines trunc(i × 4 ÷ 2) = 0, 2 of the block.
      {"rate 1/2", ByRate(1, 1, 1, 2), {10, 11, 12, 13}, {10, 12}},
      // By rate 3/1, one line gives three copies.
      {"rate 3/1", ByRate(2, 2, 3, 1), {5, 6}, {5, 6, 5, 6, 5, 6}},
      // Bytes after the last whole line are ignored.
      {"partial line", Scale(2, 1, 2, 1), {1, 2, 3}, {1, 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    NearestScale stage;
    ASSERT_FALSE(stage.Prepare(c.block));
    EXPECT_EQ(RunBlock(stage, c.input), c.expected);
  }
}

TEST(NearestScale, DoublesEveryLineOfAHundredLineBlock) {
  NearestScale stage;
  ASSERT_FALSE(stage.Prepare(Scale(3, 100, 3, 200)));
  const Bytes page = Pattern(3, 100);
  const Bytes out = RunBlock(stage, page);
  ASSERT_EQ(out.size(), 600u);
  for (std::size_t i = 0; i < 200; ++i) {
    EXPECT_EQ(Bytes(out.begin() + 3 * i, out.begin() + 3 * i + 3),
              Bytes(page.begin() + 3 * (i / 2), page.begin() + 3 * (i / 2) + 3))
        << "output line " << i;
  }
}

TEST(NearestScale, RunningTotalsKeepThePageLineCountWhateverTheBlocks) {
  // 10 lines to 7: trunc(total × 7 ÷ 10) per block, however the page is split.
  for (const std::size_t lines : {1u, 2u, 3u, 10u}) {
    SCOPED_TRACE(lines);
    NearestScale stage;
    ASSERT_FALSE(stage.Prepare(Scale(4, 10, 2, 7)));
    EXPECT_EQ(RunPage(stage, Pattern(4, 10), 4, lines).size(), 7u * 2);
    // A reset starts the next page's totals afresh.
    stage.Reset();
    EXPECT_EQ(RunPage(stage, Pattern(4, 10), 4, lines).size(), 7u * 2);
  }
}

TEST(NearestScale, RateScalingCountsEveryBlockByItself) {
  NearestScale stage;
  ASSERT_FALSE(stage.Prepare(ByRate(1, 1, 1, 2)));
  // Blocks of 3 lines halve to 1 line each: 4 blocks give 4 lines, not 6.
  EXPECT_EQ(RunPage(stage, Pattern(1, 12), 1, 3).size(), 4u);
}

TEST(NearestScale, RefusesRatiosThatWouldDivideByZero) {
  ScaleBlock no_source_length = Scale(4, 0, 4, 4);
  ScaleBlock no_rate = ByRate(4, 4, 1, 0);
  ScaleBlock no_rate_numerator = ByRate(4, 4, 0, 2);
  ScaleBlock no_source_width = Scale(0, 4, 4, 4);
  for (const ScaleBlock& block : {no_source_length, no_rate, no_rate_numerator, no_source_width}) {
    NearestScale stage;
    EXPECT_EQ(stage.Prepare(block), kParameterFault);
  }
}

TEST(HighQualityScale, PicksByFloatingRatioAndScalesEachBlockAlone) {
  HighQualityScale stage;
  ASSERT_FALSE(stage.Prepare(Scale(2, 2, 4, 4)));
  // Pixels trunc(j × 0.5) = 0 0 1 1, lines likewise.
  EXPECT_EQ(RunBlock(stage, {1, 2, 3, 4}), (Bytes{1, 1, 2, 2, 1, 1, 2, 2, 3, 3, 4, 4, 3, 3, 4, 4}));
  // One line alone becomes trunc(1 × 4 ÷ 2) = 2 lines: no carry between blocks.
  EXPECT_EQ(RunBlock(stage, {7, 8}), (Bytes{7, 7, 8, 8, 7, 7, 8, 8}));

  HighQualityScale colour;
  ASSERT_FALSE(colour.Prepare(Scale(2, 1, 3, 1, true)));
  // Pixels trunc(j × 2 ÷ 3) = 0, 0, 1.
  EXPECT_EQ(RunBlock(colour, {1, 2, 3, 4, 5, 6}), (Bytes{1, 2, 3, 1, 2, 3, 4, 5, 6}));

  HighQualityScale broken;
  EXPECT_EQ(broken.Prepare(Scale(2, 0, 3, 1)), kParameterFault);
}

}  // namespace
}  // namespace pw::engine::geometry
