// The error-diffusion stage: hand-worked lines, the edge stop and page state across blocks.
#include <gtest/gtest.h>

#include "imaging/chain/processor_features.h"
#include "imaging/chain/stage_list.h"
#include "imaging/pixel/pixel_blocks.h"
#include "stage_runner.h"

namespace pw::engine {
namespace {

using testing::Bytes;
using testing::StageRunner;

// Two lines of eight pixels of value 128 (darkness 127), both error rows -1 at first.
// Line 0: t = -16/16 = -1 → 126 light (error 126); t = (882 - 9)/16 = 54 → 181 dark
// (-74); t = -527/16 = -32 → 95 light; t = 656/16 = 41 → 168 dark (-87); t = -38 → 89
// light; t = 38 → 165 dark (-90); t = -39 → 88 light; t = 37 → 164 dark (-91): 0x55.
// Line 1 against row {-1, 126, -74, 95, -87, 89, -90, 88, -91}: t = 400/16 = 25 → 152
// dark (-103); -680/16 = -42 → 85 light; 735/16 = 45 → 172 dark (-83); -654/16 = -40 →
// 87 light; 697/16 = 43 → 170 dark; -692/16 = -43 → 84 light; 665/16 = 41 → 168 dark
// (-87); the last pixel takes up[7] = 88 for all three upper values: (-609 + 9 × 88)/16 =
// 11 → 138 dark: 0xAB.
TEST(ErrorDiffusionStage, MidGreyDiffusesAsWorkedByHand) {
  const Bytes page(16, 128);
  const Bytes expected = {0x55, 0xAB};
  StageRunner whole;
  ASSERT_TRUE(whole.Create(kStageErrorDiffusion, PixelCountBlock{8}));
  EXPECT_EQ(whole.Process(page), expected);
  StageRunner by_line;
  ASSERT_TRUE(by_line.Create(kStageErrorDiffusion, PixelCountBlock{8}));
  EXPECT_EQ(by_line.ProcessInBlocks(page, 8, 1), expected);
}

TEST(ErrorDiffusionStage, WhiteStaysLightWithoutError) {
  // -1 errors give t = -1 on white: below 0, light, error 0; after that the
  // sums stay within -15..0 and truncate to 0.
  StageRunner run;
  ASSERT_TRUE(run.Create(kStageErrorDiffusion, PixelCountBlock{8}));
  EXPECT_EQ(run.Process(Bytes(24, 255)), (Bytes{0x00, 0x00, 0x00}));
}

TEST(ErrorDiffusionStage, StrongEdgeStopsTheDiffusion) {
  // Pixel 1 (darkness 127) beside white: contrast |127-0| + |0-127| = 254 > 70, so
  // t = 0, 127 stays light; unguarded it would get t = 54 and turn dark (0x40).
  StageRunner run;
  ASSERT_TRUE(run.Create(kStageErrorDiffusion, PixelCountBlock{8}));
  EXPECT_EQ(run.Process({128, 128, 255, 255, 255, 255, 255, 255}), Bytes{0x00});
}

// A smooth gradient keeps every local contrast small, so the block split must not matter.
Bytes Gradient(std::size_t width, std::size_t lines) {
  Bytes page(width * lines);
  for (std::size_t y = 0; y < lines; ++y) {
    for (std::size_t x = 0; x < width; ++x) page[y * width + x] = std::uint8_t(60 + x + 2 * y);
  }
  return page;
}

TEST(ErrorDiffusionStage, SameBitsWhateverTheBlockSplitAndAgainAfterReset) {
  constexpr std::size_t kWidth = 40, kLines = 31;
  const Bytes page = Gradient(kWidth, kLines);
  StageRunner run;
  ASSERT_TRUE(run.Create(kStageErrorDiffusion, PixelCountBlock{kWidth}));
  const Bytes whole = run.Process(page);
  ASSERT_EQ(whole.size(), kWidth * kLines / 8);
  EXPECT_NE(whole, Bytes(whole.size(), 0x00));
  EXPECT_NE(whole, Bytes(whole.size(), 0xFF));
  for (std::size_t lines : {1u, 2u, 3u, 7u, 30u}) {
    ASSERT_TRUE(run.chain().ResetChain());
    EXPECT_EQ(run.ProcessInBlocks(page, kWidth, lines), whole) << lines << " lines a block";
  }
}

// Hard content: five levels at random, so that the local contrast takes sums
// from 0 to far past 255 (where bytes would wrap). One block of 120 lines
// reaches every kernel width. Each feature level gives the plain loop's bits.
TEST(ErrorDiffusionStage, HardContentGivesThePlainLoopsBitsWithEveryProcessorFeature) {
  constexpr std::size_t kWidth = 100, kLines = 120;
  constexpr std::uint8_t kLevels[] = {0, 64, 128, 192, 255};
  Bytes page(kWidth * kLines);
  std::uint32_t seed = 7;
  for (std::uint8_t& pixel : page) {
    seed = seed * 1664525u + 1013904223u;
    pixel = kLevels[(seed >> 24) % 5];
  }
  const auto diffused = [&](std::uint32_t features) {
    StageRunner run;
    EXPECT_TRUE(run.Create(kStageErrorDiffusion, PixelCountBlock{kWidth}, features));
    return run.Process(page);
  };
  const Bytes plain = diffused(0);
  ASSERT_EQ(plain.size(), kWidth * kLines / 8);
  const std::uint32_t features = ReadProcessorFeatures();
  EXPECT_EQ(diffused(features & ~kFeatureAvx2), plain) << "without AVX2";
  EXPECT_EQ(diffused(features), plain);
}

}  // namespace
}  // namespace pw::engine
