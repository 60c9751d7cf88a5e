// Geometry stages run by the image-process chain: wiring, page resets, refusals and features.
#include <gtest/gtest.h>

#include <vector>

#include "imaging/chain/image_process_chain.h"
#include "imaging/chain/stage_list.h"
#include "imaging/geometry/geometry_blocks.h"

namespace pw::engine {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Feeds the whole input to the chain as a single block and copies the bytes the chain reports in
// out; a failed call is marked by EXPECT_TRUE, but the copy still reads whatever out holds.
Bytes ProcessAll(ImageProcessChain& chain, const Bytes& block) {
  ChainBlock out;
  EXPECT_TRUE(chain.ProcessBlock(block.data(), block.size(), out));
  return Bytes(out.data, out.data + out.size);
}

TEST(GeometryChain, CutPadAndScaleAPageAgainAfterAReset) {
  geometry::CutImageBlock cut{};
  cut.Pixel = 6;
  cut.dwCutLeft = 1;
  cut.dwCutRight = 1;
  cut.dwCutTop = 2;
  // Four-pixel lines padded by one fill byte on the left and one on the right, filled with 0, so
  // the cut's 4-byte lines grow to the 6 the scale expects as source width.
  const geometry::LeftRightPaddingBlock pad{4, 1, 1, 0, {}};
  geometry::ScaleBlock scale{};
  scale.dwSrcWidth = 6;
  scale.dwSrcLength = 6;
  scale.dwDestWidth = 3;
  scale.dwDestLength = 3;
  // Stages run in list order, so each stage's output line width must match the next stage's input
  // width: 6 becomes 4 after the cut, 6 after the padding, and 3 after the scale.
  const StageListEntry list[] = {
      {kStageCutImage, &cut}, {kStageLeftRightPadding, &pad}, {kStageNearestScale, &scale}};
  ImageProcessChain chain;
  ASSERT_TRUE(chain.Create(3, list));

  // Byte j of line i is 10 i + j. Lines 2..7 keep bytes 1..4, get a 0 on
  // each side, and the scale keeps columns 0, 2, 4 of lines 0, 2, 4 of them.
  Bytes page;
  for (int i = 0; i < 8; ++i) {
    for (int j = 0; j < 6; ++j) page.push_back(static_cast<std::uint8_t>(10 * i + j));
  }
  const Bytes expected{0, 22, 24, 0, 42, 44, 0, 62, 64};
  // A reset before each page restores the cut-top count and the scale's line totals, so the second
  // page gives the same nine bytes.
  ASSERT_TRUE(chain.ResetChain());
  EXPECT_EQ(ProcessAll(chain, page), expected);
  ASSERT_TRUE(chain.ResetChain());
  EXPECT_EQ(ProcessAll(chain, page), expected);
}

TEST(GeometryChain, CreateRefusesWindowsThatDoNotFit) {
  // A cut of 8 + 3 = 11 pixels from a 10-pixel line cannot fit, and neither can the pack window
  // that starts at pixel 100 and spans 2500 pixels; each must make Create fail.
  geometry::CutImageBlock cut{};
  cut.Pixel = 10;
  cut.dwCutLeft = 8;
  cut.dwCutRight = 3;
  geometry::BoltCisPackBlock pack{};
  pack.dwResolution = 300;
  pack.dwPixelSize = 3;
  pack.dwLeft = 100;
  pack.dwPixels = 2500;
  for (const StageListEntry entry : {StageListEntry{kStageCutImage, &cut}, StageListEntry{kStageBoltCisPack, &pack}}) {
    ImageProcessChain chain;
    EXPECT_FALSE(chain.Create(1, &entry)) << entry.id;
    EXPECT_EQ(chain.Status(), 151);
    EXPECT_EQ(chain.Error(), 2005u);
  }
}

TEST(GeometryChain, BilinearTakesItsNumberFormatFromTheChainFeatures) {
  geometry::ScaleBlock scale{};
  scale.dwSrcWidth = 2;
  scale.dwSrcLength = 1;
  scale.dwDestWidth = 3;
  scale.dwDestLength = 1;
  const StageListEntry entry{kStageBilinearScale, &scale};
  const Bytes line{0, 255};
  // The same 0-to-255 interpolation rounds to 170 under one feature set and 169 under the other,
  // so the middle byte shows which number format the chain picked.
  for (const auto& [features, middle] : {std::pair{0x04u, 170}, {0x0Cu, 169}}) {
    ImageProcessChain chain;
    ASSERT_TRUE(chain.Create(1, &entry, features));
    ASSERT_TRUE(chain.ResetChain());
    EXPECT_EQ(ProcessAll(chain, line), (Bytes{0, static_cast<std::uint8_t>(middle), 255})) << features;
  }
}

}  // namespace
}  // namespace pw::engine
