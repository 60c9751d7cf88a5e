// The YCC stages: fixed-point conversion to RGB with clamping and gamma, and the encoder.
#include <gtest/gtest.h>

#include "imaging/chain/stage_list.h"
#include "imaging/pixel/pixel_blocks.h"
#include "stage_runner.h"

namespace pw::engine {
namespace {

using testing::Bytes;
using testing::StageRunner;

// Kr 0.299, Kg 0.587, Kb 0.114 give the coefficients cr→R 2804, cr→G -1428, cb→G -688,
// cb→B 3544 (truncated from 2804.0000000000005, -1428.27, -688.27, 3544).
YccToColorBlock Ycc(std::uint32_t pixel, bool gamma) {
  YccToColorBlock block{};
  block.Pixel = pixel;
  block.fYCCRPart = 0.299;
  block.fYCCGPart = 0.587;
  block.fYCCBPart = 0.114;
  block.blApplyGamma = gamma ? 1 : 0;
  for (int v = 0; v < 256; ++v) {
    block.gamma[0][v] = std::uint8_t(255 - v);
    block.gamma[1][v] = std::uint8_t(v / 2);
    block.gamma[2][v] = std::uint8_t(v | 1);
  }
  return block;
}

// With Cr 100 (cr -28) and Cb 200 (cb 72), per Y:
//   R = (2000 Y - 78512) / 2000, G = (2000 Y + 39984 - 49536) / 2000, B = (2000 Y + 255168) / 2000
//   Y 16: -23 → 0, 11, 143;  Y 100: 60, 95, 227;  Y 200: 160, 195, 327 → 255;  Y 50: 10, 45, 177.
TEST(R2YccToColorStage, GroupsBecomeTwoLinesClampedAndThroughGamma) {
  const Bytes group = {16, 100, 200, 50, 100, 200};  // TL, BL, TR, BR, Cr, Cb
  StageRunner plain;
  ASSERT_TRUE(plain.Create(kStageR2YccToColor24, Ycc(2, false)));
  EXPECT_EQ(plain.Process(group), (Bytes{0, 11, 143, 160, 195, 255,  // top: TL, TR
                                         60, 95, 227, 10, 45, 177}));  // bottom: BL, BR
  StageRunner gamma;
  ASSERT_TRUE(gamma.Create(kStageR2YccToColor24, Ycc(2, true)));
  EXPECT_EQ(gamma.Process(group), (Bytes{255, 5, 143, 95, 97, 255, 195, 47, 227, 245, 22, 177}));
}

TEST(R2YccToColorStage, BrightLumaWithStrongRedChromaSaturates) {
  // Y 255, cr +127: R = (510000 + 356108)/2000 = 433 → 255 (never wrapped to 177),
  // G = (510000 - 181356)/2000 = 164, B = 255.
  StageRunner run;
  ASSERT_TRUE(run.Create(kStageR2YccToColor24, Ycc(2, false)));
  const Bytes out = run.Process({255, 255, 255, 255, 255, 128});
  EXPECT_EQ(out, (Bytes{255, 164, 255, 255, 164, 255, 255, 164, 255, 255, 164, 255}));
}

ColorToYccBlock Quarters(std::uint32_t pixel) {
  ColorToYccBlock block{};
  block.Pixel = pixel;
  block.fYCCRPart = 0.25;
  block.fYCCGPart = 0.5;
  block.fYCCBPart = 0.25;
  return block;
}

// Kr 0.25, Kb 0.25: chroma = truncate(difference / 1.5 - 128).
//   (200,100,40): Y 110, Cr -68, Cb truncate(-174.67) = -174
//   (0,0,0): Y 0, Cr -128, Cb -128;   (255,255,255): Y 255, -128, -128
//   (10,20,31): Y 20.25 → 20, Cr truncate(-134.83) = -134, Cb truncate(-120.83) = -120
//   Cr -458/4 = -114 → byte 142; Cb -550/4 = -137 → byte 119.
TEST(ColorToR2YccStage, TwoLinesBecomeGroupsWithTruncatedAverages) {
  StageRunner run;
  ASSERT_TRUE(run.Create(kStageColor24ToR2Ycc, Quarters(2)));
  const Bytes lines = {200, 100, 40, 255, 255, 255,  // top: TL, TR
                       0, 0, 0, 10, 20, 31};         // bottom: BL, BR
  EXPECT_EQ(run.Process(lines), (Bytes{110, 0, 255, 20, 142, 119}));
}

TEST(ColorToR2YccStage, SaturatedRedKeepsItsChromaSign) {
  // (255,0,0): Y 63.75 → 63, Cr (191.25/1.5) - 128 = -0.5, which would truncate to 0 and
  // read back as -128; it stays at -1 (byte 255, +127). Cb truncate(-170.5) = -170 → 86.
  StageRunner run;
  ASSERT_TRUE(run.Create(kStageColor24ToR2Ycc, Quarters(2)));
  const Bytes red = {255, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0};
  EXPECT_EQ(run.Process(red), (Bytes{63, 63, 63, 63, 255, 86}));
}

// Column 0: Y0 255, Y1 100, Cb 200, Cr 100 (cb 72, cr -28): R = (510000 - 78512)/2000 =
// 215, G = (510000 - 9552)/2000 = 250, B = 765168/2000 = 382 → 255; Y 100: 60, 95, 227.
// Column 1: neutral chroma, Y0 16 and Y1 0 stay grey.
TEST(BoltYccToColorStage, PlanesBecomeTwoLinesThroughTheChannelTables) {
  const Bytes band = {255, 16, 100, 0, 200, 128, 100, 128};  // Y0, Y1, Cb, Cr planes
  StageRunner plain;
  ASSERT_TRUE(plain.Create(kStageBoltYcc422ToC24, Ycc(2, false)));
  EXPECT_EQ(plain.Process(band), (Bytes{215, 250, 255, 16, 16, 16, 60, 95, 227, 0, 0, 0}));
  StageRunner gamma;
  ASSERT_TRUE(gamma.Create(kStageBoltYcc422ToC24, Ycc(2, true)));
  EXPECT_EQ(gamma.Process(band), (Bytes{40, 125, 255, 239, 8, 17, 195, 47, 227, 255, 0, 1}));
  // Far negative sums (Y 0, Cr 0: R = -358912/2000 = -179) read the table's clamped end;
  // G = 182784/2000 = 91.
  StageRunner dark;
  ASSERT_TRUE(dark.Create(kStageBoltYcc422ToC24, Ycc(1, false)));
  EXPECT_EQ(dark.Process({0, 0, 128, 0}), (Bytes{0, 91, 0, 0, 91, 0}));
}

}  // namespace
}  // namespace pw::engine
