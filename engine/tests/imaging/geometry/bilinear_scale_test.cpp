// Bilinear scaling: fixed and floating weights, flat fields, blocks of a page, long pages.
#include <gtest/gtest.h>

#include "imaging/geometry/bilinear_scale.h"
#include "vector_sink.h"

namespace pw::engine::geometry {
namespace {

using fixture::Bytes;
using fixture::Pattern;
using fixture::RunBlock;
using fixture::RunPage;

constexpr std::uint32_t kSseOnly = 0x04;
constexpr std::uint32_t kSseAndSse2 = 0x0C;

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

struct BilinearCase {
  const char* name;
  ScaleBlock block;
  std::uint32_t features;
  Bytes input;
  Bytes expected;
};

// Weights of thirds in fixed point: tap 1 gets trunc(2^24 ÷ 3) = 5592405 or
// trunc(2^23 ÷ 3) = 2796202, tap 0 the rest of 2^23; sums shift right by 23.
TEST(BilinearScale, WeighsNeighboursAsWritten) {
  const BilinearCase cases[] = {
      // Positions 0, 2/3, 4/3: 255 × 5592405 >> 23 = 169; the last pixel
      // stands in for the one past the line.
      {"across 2 to 3", Scale(2, 1, 3, 1), 0, {0, 255}, {0, 169, 255}},
      {"down 2 to 3", Scale(1, 2, 1, 3), 0, {0, 255}, {0, 169, 255}},
      // (100 × 2796203 + 200 × 5592405) >> 23 = 166 (166.67 truncated).
      {"between two values", Scale(2, 1, 3, 1), 0, {100, 200}, {100, 166, 200}},
      // Whole positions 0 and 2 take one sample each.
      {"across 4 to 2", Scale(4, 1, 2, 1), 0, {10, 20, 30, 40}, {10, 30}},
      // Each channel of a colour pixel on its own: 90 → 59, 30 → 19.
      {"colour 2 to 3", Scale(2, 1, 3, 1, true), 0, {0, 0, 0, 255, 90, 30},
       {0, 0, 0, 169, 59, 19, 255, 90, 30}},
      // Rows of resampled lines: (2796203 × 169 + 5592405 × 255) >> 23 = 226.
      {"both ways 2x2 to 3x3", Scale(2, 2, 3, 3), 0, {0, 255, 255, 255},
       {0, 169, 255, 169, 226, 255, 255, 255, 255}},
      // SSE without SSE2: float weights, 255 × (float)(2/3) truncates to 170.
      {"floating point", Scale(2, 1, 3, 1), kSseOnly, {0, 255}, {0, 170, 255}},
      {"SSE2 stays fixed", Scale(2, 1, 3, 1), kSseAndSse2, {0, 255}, {0, 169, 255}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BilinearScale stage;
    ASSERT_FALSE(stage.Prepare(c.block, c.features));
    EXPECT_EQ(RunBlock(stage, c.input), c.expected);
  }
}

TEST(BilinearScale, FlatFieldStaysFlat) {
  const ScaleBlock blocks[] = {
      Scale(7, 9, 3, 4),        Scale(3, 4, 7, 9),   Scale(5, 5, 13, 2, true),
      Scale(640, 30, 333, 101), Scale(2, 3, 2, 11),  Scale(11, 13, 17, 5, true),
  };
  for (const ScaleBlock& block : blocks) {
    for (const std::uint8_t value : {0, 1, 77, 254, 255}) {
      SCOPED_TRACE(::testing::Message() << block.dwSrcWidth << "x" << block.dwSrcLength << " to "
                                        << block.dwDestWidth << "x" << block.dwDestLength << " of "
                                        << int{value});
      BilinearScale stage;
      ASSERT_FALSE(stage.Prepare(block, 0));
      const std::size_t channels = block.blColor != 0 ? 3 : 1;
      const Bytes page(block.dwSrcWidth * block.dwSrcLength * channels, value);
      const Bytes out = RunPage(stage, page, block.dwSrcWidth * channels, 2);
      EXPECT_EQ(out, Bytes(block.dwDestWidth * block.dwDestLength * channels, value));
    }
  }
}

TEST(BilinearScale, PageSplitIntoBlocksGivesThePageOfOneBlock) {
  // Halving the lines puts every row on a whole source line, so no row needs
  // a line beyond its block and every split gives the same bytes.
  const Bytes page = Pattern(5 * 3, 20);
  BilinearScale whole;
  ASSERT_FALSE(whole.Prepare(Scale(5, 20, 3, 10, true), 0));
  const Bytes expected = RunBlock(whole, page);
  ASSERT_EQ(expected.size(), 3u * 3 * 10);
  for (const std::size_t lines : {1u, 2u, 3u, 7u}) {
    SCOPED_TRACE(lines);
    BilinearScale stage;
    ASSERT_FALSE(stage.Prepare(Scale(5, 20, 3, 10, true), 0));
    EXPECT_EQ(RunPage(stage, page, 15, lines), expected);
  }
}

TEST(BilinearScale, BlocksOfThreeLinesGiveThePageLineCount) {
  for (const auto& [source, dest] : {std::pair{10u, 7u}, {10u, 23u}, {9u, 4u}}) {
    SCOPED_TRACE(::testing::Message() << source << " to " << dest);
    BilinearScale stage;
    ASSERT_FALSE(stage.Prepare(Scale(4, source, 4, dest), 0));
    EXPECT_EQ(RunPage(stage, Pattern(4, source), 4, 3).size(), 4u * dest);
    // The next page starts its totals and rows afresh.
    stage.Reset();
    EXPECT_EQ(RunPage(stage, Pattern(4, source), 4, 3).size(), 4u * dest);
  }
}

TEST(BilinearScale, RateHalvesEveryBlockByItself) {
  ScaleBlock block = Scale(2, 7, 2, 5000);  // line counts of another job
  block.blYByRate = 1;
  block.dwYRateFraction[0] = 1;
  block.dwYRateFraction[1] = 2;
  BilinearScale stage;
  ASSERT_FALSE(stage.Prepare(block, 0));
  // Each block of 3 lines gives trunc(3 ÷ 2) = 1 line: its first.
  const Bytes page{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  EXPECT_EQ(RunPage(stage, page, 2, 3), (Bytes{1, 2, 7, 8}));
}

TEST(BilinearScale, RowsOfALongPageLandOnTheirLines) {
  // An A4 page at 600 dpi: row positions far beyond 2^32 ÷ 2^23 lines.
  constexpr std::uint32_t kLines = 7016;
  Bytes page(kLines);
  for (std::uint32_t i = 0; i < kLines; ++i) page[i] = static_cast<std::uint8_t>(i * 7);

  BilinearScale halve;
  ASSERT_FALSE(halve.Prepare(Scale(1, kLines, 1, kLines / 2), 0));
  const Bytes halved = RunPage(halve, page, 1, 61);
  ASSERT_EQ(halved.size(), kLines / 2);
  for (std::uint32_t k = 0; k < kLines / 2; ++k) ASSERT_EQ(halved[k], page[2 * k]) << "row " << k;

  BilinearScale twice;
  ASSERT_FALSE(twice.Prepare(Scale(1, kLines, 1, 2 * kLines), 0));
  const Bytes doubled = RunBlock(twice, page);
  ASSERT_EQ(doubled.size(), 2u * kLines);
  for (std::uint32_t k = 0; k < kLines; ++k) ASSERT_EQ(doubled[2 * k], page[k]) << "row " << 2 * k;
}

TEST(BilinearScale, RefusesRatiosThatWouldDivideByZero) {
  ScaleBlock no_rate = Scale(4, 4, 4, 4);
  no_rate.blYByRate = 1;
  no_rate.dwYRateFraction[1] = 2;  // numerator 0: an endless row step
  for (const ScaleBlock& block : {Scale(4, 4, 4, 0), Scale(4, 0, 4, 4), Scale(0, 4, 4, 4), no_rate}) {
    BilinearScale stage;
    EXPECT_EQ(stage.Prepare(block, 0), kParameterFault);
  }
}

}  // namespace
}  // namespace pw::engine::geometry
