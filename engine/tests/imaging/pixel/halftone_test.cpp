// The halftone stage: matrix choice, row and column walk, page state across blocks.
#include <gtest/gtest.h>

#include "imaging/chain/stage_list.h"
#include "imaging/pixel/halftone_matrices.h"
#include "imaging/pixel/pixel_blocks.h"
#include "stage_runner.h"

namespace pw::engine {
namespace {

using testing::Bytes;
using testing::StageRunner;

HalftoneBlock BuiltIn(std::uint32_t pixel, std::uint8_t index) {
  HalftoneBlock block{};
  block.Pixel = pixel;
  block.bTableIndex = index;
  return block;
}

// Row r of every column holds 32 × r.
HalftoneBlock RowRamp(std::uint32_t pixel) {
  HalftoneBlock block{};
  block.Pixel = pixel;
  block.blCustomHalftoneTable = 1;
  block.bTableIndex = 3;  // ignored with a custom table
  for (int r = 0; r < 8; ++r) {
    for (int c = 0; c < 8; ++c) block.matrix[r][c] = std::uint8_t(32 * r);
  }
  return block;
}

TEST(HalftoneMatrices, FirstRowsRepeatsAndOutOfRangeIndex) {
  const std::uint8_t first_rows[][8] = {
      {127, 201, 174, 147, 120, 46, 73, 100}, {127, 140, 130, 144, 134, 147, 124, 137},
      {127, 154, 181, 208, 19, 46, 73, 100},  {127, 46, 154, 26, 134, 53, 161, 19},
      {124, 137, 97, 110, 124, 137, 97, 110}, {124, 97, 56, 137, 124, 97, 56, 137},
      {191, 70, 124, 178, 191, 70, 124, 178}, {45, 155, 234, 237, 81, 165, 233, 236}};
  for (unsigned i = 0; i < 8; ++i) {
    EXPECT_EQ(Bytes(BuiltInHalftoneMatrix(i)[0], BuiltInHalftoneMatrix(i)[0] + 8),
              Bytes(first_rows[i], first_rows[i] + 8)) << i;
  }
  const std::uint8_t row13[] = {202, 194, 186, 178, 74, 66, 58, 50};
  EXPECT_EQ(Bytes(BuiltInHalftoneMatrix(13)[0], BuiltInHalftoneMatrix(13)[0] + 8), Bytes(row13, row13 + 8));
  const std::pair<unsigned, unsigned> repeats[] = {{8, 3}, {9, 4}, {10, 5}, {11, 6}, {12, 0}, {16, 0}, {255, 0}};
  for (auto [copy, original] : repeats) {
    EXPECT_EQ(std::memcmp(BuiltInHalftoneMatrix(copy), BuiltInHalftoneMatrix(original), 64), 0) << copy;
  }
}

TEST(HalftoneStage, IndexBeyondTheTableUsesMatrixZero) {
  // 128 against the first row of matrix 0 (127 201 174 147 120 46 73 100): light, dark, dark,
  // dark, light, light, light, light.
  for (std::uint8_t index : {0, 12, 20}) {
    StageRunner run;
    ASSERT_TRUE(run.Create(kStageGray8ToHalftone, BuiltIn(8, index)));
    EXPECT_EQ(run.Process(Bytes(8, 128)), Bytes{0x70}) << int(index);
  }
}

TEST(HalftoneStage, RowsFollowThePageLinesAcrossBlocksUntilReset) {
  // 100 is above the thresholds of rows 0 to 3 (0, 32, 64, 96) and not of rows 4 to 7.
  const Bytes expected = {0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00};
  StageRunner run;
  ASSERT_TRUE(run.Create(kStageGray8ToHalftone, RowRamp(8)));
  const Bytes page(80, 100);
  EXPECT_EQ(run.Process(page), expected);
  ASSERT_TRUE(run.chain().ResetChain());
  EXPECT_EQ(run.ProcessInBlocks(page, 8, 3), expected);
}

TEST(HalftoneStage, ColumnRunsOnAcrossLineStarts) {
  // Lines of four pixels: line 0 uses row 0 columns 0..3, line 1 row 1 columns 4..7.
  HalftoneBlock block = RowRamp(4);
  const std::uint8_t row0[] = {0, 0, 0, 0, 255, 255, 255, 255};
  const std::uint8_t row1[] = {255, 255, 255, 255, 0, 0, 0, 0};
  std::memcpy(block.matrix[0], row0, 8);
  std::memcpy(block.matrix[1], row1, 8);
  StageRunner run;
  ASSERT_TRUE(run.Create(kStageGray8ToHalftone, block));
  EXPECT_EQ(run.Process(Bytes(8, 100)), Bytes{0x00});
}

}  // namespace
}  // namespace pw::engine
