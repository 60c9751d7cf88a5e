// Golden bytes of the stateless pixel stages: depth, grey, line art, packing, gamma, YCC grey.
#include <gtest/gtest.h>

#include "imaging/chain/stage_list.h"
#include "imaging/pixel/pixel_blocks.h"
#include "stage_runner.h"

namespace pw::engine {
namespace {

using testing::Bytes;
using testing::StageRunner;

TEST(DepthStages, EverySampleBecomesTwoEqualBytesOfWholeLines) {
  struct Case {
    std::uint32_t id;
    std::uint32_t pixel;
    Bytes input;
    Bytes expected;
  };
  const Case cases[] = {
      // One colour pixel per line; the stray byte after the last whole line is ignored.
      {kStageColor24ToColor48, 1, {1, 2, 3, 0xFE, 0xFF, 0x00, 9}, {1, 1, 2, 2, 3, 3, 0xFE, 0xFE, 0xFF, 0xFF, 0, 0}},
      {kStageGray8ToGray16, 2, {0x12, 0xFF, 7}, {0x12, 0x12, 0xFF, 0xFF}},
      {kStageGray8ToGray16, 0, {1, 2}, {}},  // no pixels: nothing, never a division by zero
  };
  for (const Case& c : cases) {
    StageRunner run;
    // Colour lines are 3 × pixel bytes and grey lines are pixel bytes; every output byte is
    // written twice.
    ASSERT_TRUE(run.Create(c.id, PixelCountBlock{c.pixel}));
    EXPECT_EQ(run.Process(c.input), c.expected) << c.id;
  }
}

// Sets the three channel weights, the filter selector and the line width in pixels; Cofficient is
// the block's own field spelling.
GrayWeightBlock Weights(double r, double g, double b, std::uint8_t filter, std::uint32_t pixel) {
  GrayWeightBlock block{};
  block.Pixel = pixel;
  block.CofficientR = r;
  block.CofficientG = g;
  block.CofficientB = b;
  block.ColorFilter = filter;
  return block;
}

TEST(GrayStages, WeightsTruncateAndTheSumKeepsItsLowByte) {
  // Weights 2990, 5870, 1140 of 10000: 255*2990/10000 = 76, 255*5870/10000 = 149,
  // 255*1140/10000 = 29, white sums to 255.
  StageRunner gray8;
  // Four colour pixels take 12 bytes, so the thirteenth byte is left over and ignored.
  ASSERT_TRUE(gray8.Create(kStageColor24ToGray8, Weights(0.299, 0.587, 0.114, 0, 4)));
  EXPECT_EQ(gray8.Process({255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255, 1}), (Bytes{76, 149, 29, 255}));

  // A negative weight: -5000 × 100 / 10000 = -50, whose low byte is 206.
  StageRunner negative;
  ASSERT_TRUE(negative.Create(kStageColor24ToGray8, Weights(-0.5, 0, 0, 0, 1)));
  EXPECT_EQ(negative.Process({100, 7, 7}), Bytes{206});

  // Gray 16 writes each value twice.
  StageRunner gray16;
  // Two pixels per line, pure red then pure blue.
  ASSERT_TRUE(gray16.Create(kStageColor24ToGray16, Weights(0.299, 0.587, 0.114, 0, 2)));
  EXPECT_EQ(gray16.Process({255, 0, 0, 0, 0, 255}), (Bytes{76, 76, 29, 29}));
}

TEST(GrayStages, ColorFilterTakesOneChannelAndRefusesOthers) {
  // Filter 1, 2 or 3 copies red, green or blue and ignores the weights. For filter 2: pixel (10,
  // 20, 30) gives 20, and pixel (40, 50, 60) gives 50.
  for (std::uint8_t filter = 1; filter <= 3; ++filter) {
    StageRunner run;
    ASSERT_TRUE(run.Create(kStageColor24ToGray8, Weights(0.299, 0.587, 0.114, filter, 2)));
    EXPECT_EQ(run.Process({10, 20, 30, 40, 50, 60}), (Bytes{std::uint8_t(10 * filter), std::uint8_t(40 + 10 * (filter - 1))}));
  }
  StageRunner beyond_blue;
  // Filter 4 is refused when the chain is created, not while processing, with the same status 151
  // and error 2005 that the geometry refusals use.
  EXPECT_FALSE(beyond_blue.Create(kStageColor24ToGray8, Weights(0, 0, 0, 4, 2)));
  EXPECT_EQ(beyond_blue.chain().Status(), 151);
  EXPECT_EQ(beyond_blue.chain().Error(), 2005u);
}

TEST(LineartStage, ValuesAboveTheThresholdAreLightAndBitsRunAcrossLines) {
  // Two lines of four pixels fill one byte, MSB first: 128 stays dark (1), 129 is light.
  StageRunner run;
  ASSERT_TRUE(run.Create(kStageGray8ToLineart, LineartBlock{4, 128, {}}));
  // 128 → 1, 129 → 0, 0 → 1, 255 → 0, 127 → 1, 200 → 0, 128 → 1, 129 → 0, which makes 10101010.
  EXPECT_EQ(run.Process({128, 129, 0, 255, 127, 200, 128, 129}), Bytes{0xAA});
  // Six pixels do not fill a byte: they are dropped.
  StageRunner short_lines;
  ASSERT_TRUE(short_lines.Create(kStageGray8ToLineart, LineartBlock{3, 128, {}}));
  EXPECT_EQ(short_lines.Process({0, 0, 0, 0, 0, 0}), Bytes{});
}

TEST(ColorPackStages, PlanesBecomeTripletsAndBack) {
  // Each line holds all its reds, then its greens, then its blues; packing interleaves them per
  // pixel, and unpacking gives back the exact input.
  const Bytes planes = {1, 2, 3, 10, 20, 30, 100, 200, 250, /* next line */ 4, 5, 6, 7, 8, 9, 11, 12, 13};
  const Bytes triplets = {1, 10, 100, 2, 20, 200, 3, 30, 250, 4, 7, 11, 5, 8, 12, 6, 9, 13};
  StageRunner pack;
  ASSERT_TRUE(pack.Create(kStageQb316ColorPack, PixelCountBlock{3}));
  EXPECT_EQ(pack.Process(planes), triplets);
  StageRunner unpack;
  ASSERT_TRUE(unpack.Create(kStageBackgroundColorUnpack, PixelCountBlock{3}));
  EXPECT_EQ(unpack.Process(triplets), planes);
}

TEST(SoftwareGammaStage, EachByteOfAPixelUsesItsChannelsTable) {
  SoftwareGammaBlock block{};
  block.channels = 3;
  block.pixels = 2;
  for (int v = 0; v < 256; ++v) {
    block.tables[0][v] = std::uint8_t(v + 1);
    block.tables[1][v] = std::uint8_t(255 - v);
    block.tables[2][v] = std::uint8_t(v / 2);
  }
  StageRunner run;
  ASSERT_TRUE(run.Create(kStageSoftwareGamma, block));
  // Pixel (0, 0, 0) becomes (1, 255, 0), pixel (10, 10, 10) becomes (11, 245, 5), and the seventh
  // byte is not a whole line.
  EXPECT_EQ(run.Process({0, 0, 0, 10, 10, 10, 5}), (Bytes{1, 255, 0, 11, 245, 5}));

  // With one channel, only table 0 is used; two-pixel lines take 0 and 10, and the 20 is left
  // over.
  block.channels = 1;
  StageRunner gray;
  ASSERT_TRUE(gray.Create(kStageSoftwareGamma, block));
  EXPECT_EQ(gray.Process({0, 10, 20}), (Bytes{1, 11}));

  // No tables for a fourth channel (or for none): the block fails, nothing is read.
  for (std::uint32_t channels : {0u, 4u}) {
    block.channels = channels;
    StageRunner bad;
    ASSERT_TRUE(bad.Create(kStageSoftwareGamma, block));
    // The chain accepts the block at creation and fails only on the first ProcessBlock, with
    // status 151 and no output pointer.
    ChainBlock out;
    const Bytes input(32, 1);
    EXPECT_FALSE(bad.chain().ProcessBlock(input.data(), input.size(), out));
    EXPECT_EQ(bad.chain().Status(), 151);
    EXPECT_EQ(out.data, nullptr);
  }
}

TEST(BoltYccToGrayStage, KeepsTheTwoLumaPlanesOfEachBand) {
  YccToGrayBlock block{};
  block.Pixel = 2;
  for (int v = 0; v < 256; ++v) block.gamma[v] = std::uint8_t(255 - v);
  // A band of two pixels takes 8 bytes; only its first four bytes reach the output, and the rest
  // are dropped.
  const Bytes bands = {10, 20, 30, 40, 1, 2, 3, 4, /* band 2 */ 50, 60, 70, 80, 5, 6, 7, 8};
  StageRunner plain;
  ASSERT_TRUE(plain.Create(kStageBoltYcc422ToTrueGray, block));
  EXPECT_EQ(plain.Process(bands), (Bytes{10, 20, 30, 40, 50, 60, 70, 80}));
  // With gamma on, each kept byte v goes through the table, giving 255 − v, so 10 becomes 245.
  block.blApplyGamma = 1;
  StageRunner gamma;
  ASSERT_TRUE(gamma.Create(kStageBoltYcc422ToTrueGray, block));
  EXPECT_EQ(gamma.Process(bands), (Bytes{245, 235, 225, 215, 205, 195, 185, 175}));
}

TEST(PixelStages, ZeroPixelsPerLineGiveEmptyOutputNeverADivisionByZero) {
  // Every stage gets the same zero-filled bytes as its parameter block, enough for the largest
  // block type, so each one sees zero pixels per line.
  const std::uint8_t zero_block[1064] = {};  // as large as the largest block
  const Bytes input(48, 0x80);
  // Each stage is created anew and must give empty output from 48 bytes of input rather than
  // dividing by a zero line width.
  for (std::uint32_t id : {kStageColor24ToColor48, kStageColor24ToGray16, kStageColor24ToGray8,
                           kStageGray8ToGray16, kStageGray8ToLineart, kStageGray8ToHalftone,
                           kStageErrorDiffusion, kStageR2YccToColor24, kStageColor24ToR2Ycc,
                           kStageQb316ColorPack, kStageBackgroundColorUnpack, kStageBoltYcc422ToC24,
                           kStageBoltYcc422ToTrueGray}) {
    StageRunner run;
    ASSERT_TRUE(run.Create(id, zero_block)) << id;
    EXPECT_EQ(run.Process(input), Bytes{}) << id;
  }
}

}  // namespace
}  // namespace pw::engine
