// The image and background stage lists over a table of jobs, and the blocks they point at.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "imaging/geometry/geometry_blocks.h"
#include "imaging/pixel/pixel_blocks.h"
#include "model_fixture.h"

namespace pw::engine {
namespace {

using testing::Edges;
using testing::Job;
using testing::NvmWith;
using testing::Pw5150Inquiry;
using testing::TestPW5150;

using Ids = std::vector<std::uint32_t>;

// Views one stage list as GetImagePlan returns it: `count` stages starting at `stages`, with
// nothing read until ids() or block() is called.
struct Plan {
  std::uint32_t count = 0;
  const ImageStage* stages = nullptr;

  // Stage ids in list order; the table cases compare the whole vector, so both order and count
  // must match.
  Ids ids() const {
    Ids out;
    for (std::uint32_t i = 0; i < count; ++i) out.push_back(stages[i].id);
    return out;
  }
  // The block of stage `index`, copied as the stage's record.
  template <class Block>
  Block block(std::uint32_t index) const {
    Block b;
    // Reads sizeof(Block) bytes from the stage's parameters into a fresh value, so the caller
    // keeps `index` below `count` and picks the Block type that the stage's id holds.
    std::memcpy(&b, stages[index].parameters, sizeof b);
    return b;
  }
};

// EXPECT rather than ASSERT, so a refused list still returns, carrying whatever count and pointer
// GetImagePlan left: 0 and null for an unknown list, as GetImagePlanKnowsFourLists checks.
Plan PlanOf(CScanner& model, std::uint32_t list) {
  Plan plan;
  EXPECT_TRUE(model.GetImagePlan(list, &plan.count, &plan.stages));
  return plan;
}

// A model prepared for one job.
struct Prepared {
  // Declared before `model`, so the INQUIRY cache is bound before the model is built and unbound
  // only after the model is destroyed.
  Pw5150Inquiry inquiry;
  TestPW5150 model;

  // Leaves the job unprepared so a test can change `inquiry` first and then call Run itself.
  Prepared() = default;
  Prepared(const ScanParameter& application, const Edges& edges = {},
           std::optional<std::uint32_t> registry = std::nullopt) {
    Run(application, edges, registry);
  }
  void Run(const ScanParameter& application, const Edges& edges = {},
           std::optional<std::uint32_t> registry = std::nullopt) {
    // Written before PrepareJob so the job sees the transfer type; nullopt writes nothing.
    if (registry) testing::WriteColorTransferType(*registry);
    const auto nvm = NvmWith(edges);
    // The NVM edges go in before PrepareJob, because the plans are rebuilt by each PrepareJob
    // call.
    model.SetNVMCopy(nvm.data());
    model.PrepareJob(application);
  }
  Plan front() { return PlanOf(model, kFrontImagePlan); }
  Plan rear() { return PlanOf(model, kRearImagePlan); }
  Plan front_background() { return PlanOf(model, kFrontBackgroundPlan); }
  Plan rear_background() { return PlanOf(model, kRearBackgroundPlan); }
};

// A 300 dpi job over 2544/300 inch, so PixelNum is 300 * 2544 / 300 = 2544, a multiple of the 8
// the inquiry gives these modes; in the cases below `method` 1 is simplex and 4 is duplex.
ScanParameter LineArt(std::uint8_t method, std::uint8_t mode = 0, std::uint8_t pattern = 0) {
  ScanParameter p = Job(mode, 1, method, 300, 300, 2544, 3300);
  p.HTPatternNo = pattern;
  return p;
}

// Takes `p` by value so a builder's result can be changed inline in the table.
ScanParameter WithExt(ScanParameter p, std::uint16_t ext) {
  p.ExtScanParam = ext;
  return p;
}

// `background` is expected on both background lists; `registry` is the transfer type written
// before the job, and nothing is written when it is empty.
struct Case {
  const char* name;
  ScanParameter application;
  Edges edges;
  std::optional<std::uint32_t> registry;
  Ids front, rear, background;
};

// Fields in order are name, job, edges, registry, then front, rear and background ids; the preview
// row differs from the scaled row only by ExtScanParam 0x4000, and expects 20 where that row has
// 19.
const Case kCases[] = {
    {"colour 300 plain", Job(4, 24, 1, 300, 300, 2552, 3300), {}, {}, {}, {}, {26}},
    {"colour 300 plain whose background is narrower",
     [] {
       ScanParameter p = Job(4, 24, 1, 300, 300, 2552, 3300);
       p.PixelNum = 2550;  // not a multiple of 4: the background is 2548 wide
       return p;
     }(),
     {}, {}, {}, {}, {20, 26}},
    {"colour 200 scaled", Job(4, 24, 1, 200, 200, 2550, 3300), {}, {}, {19}, {19}, {20, 26}},
    {"colour 200 scaled for a preview", WithExt(Job(4, 24, 1, 200, 200, 2550, 3300), 0x4000), {}, {}, {20}, {20},
     {20, 26}},
    {"grey 300 duplex with a later rear edge", Job(2, 8, 4, 300, 300, 2552, 3300), {100, 160, 0, 0}, {}, {22},
     {22}, {}},
    // The conversion goes on both lists; a simplex job makes no rear chain of it.
    {"line art simplex", LineArt(1), {}, {}, {13}, {13}, {13}},
    {"line art duplex", LineArt(4), {}, {}, {13}, {13}, {13}},
    {"halftone pattern 3", LineArt(1, 1, 3), {}, {}, {14}, {14}, {14}},
    {"halftone without a pattern", LineArt(1, 1, 0), {}, {}, {15}, {15}, {15}},
    {"halftone pattern beyond the device's", LineArt(1, 1, 6), {}, {}, {15}, {15}, {15}},
    {"line art 200 dpi from the feeder", Job(0, 1, 1, 200, 200, 2544, 3300), {}, {}, {19, 13}, {19, 13}, {20, 13}},
    {"colour type 3 packs the sensor", Job(4, 24, 1, 300, 300, 2000, 3300, 100), {}, 0x0003, {31}, {31}, {31, 26}},
    {"colour type 5 at 600 dpi, scaled", Job(4, 24, 1, 400, 400, 2000, 3300, 50), {}, 0x0500, {31, 29, 19},
     {31, 29, 19}, {31, 29, 20, 26}},
    {"colour type 4 converts YCC", Job(4, 24, 1, 300, 300, 2552, 3300), {}, 0x0004, {29}, {29}, {29, 26}},
    {"colour type 2 front shifted past the sensor, duplex", Job(4, 24, 4, 300, 300, 2580, 3300, 20), {0, 0, 20, 0},
     0x0002, {22, 34}, {0xFFFE}, {26}},
    {"YCC asked by the application passes through", Job(12, 16, 1, 300, 300, 2552, 3300), {}, {}, {}, {}, {}},
};

// Tests are named by the case; print the name, not the record's bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class ImagePlanTest : public ::testing::TestWithParam<Case> {};

// All four lists come from one prepared job, and the front and rear background lists are held to
// the same ids.
TEST_P(ImagePlanTest, StageLists) {
  const Case& c = GetParam();
  Prepared job(c.application, c.edges, c.registry);
  EXPECT_EQ(job.front().ids(), c.front);
  EXPECT_EQ(job.rear().ids(), c.rear);
  EXPECT_EQ(job.front_background().ids(), c.background);
  EXPECT_EQ(job.rear_background().ids(), c.background);
}

INSTANTIATE_TEST_SUITE_P(Table, ImagePlanTest, ::testing::ValuesIn(kCases),
                         testing::CaseName<Case>);

// Edges are in 1/600 inch, so leading edges 60 apart are 30 lines at 300 dpi: both sides cut 30
// lines at the top, and only the side with the smaller edge value is flagged to delay that cut.
TEST(ImagePlanBlockTest, LeadingEdgeDelaysTheSideThatIsAhead) {
  for (const bool rear_later : {true, false}) {
    const Edges edges = rear_later ? Edges{100, 160, 0, 0} : Edges{160, 100, 0, 0};
    Prepared job(Job(2, 8, 4, 300, 300, 2552, 3300), edges);
    const auto front = job.front().block<geometry::CutImageBlock>(0);
    const auto rear = job.rear().block<geometry::CutImageBlock>(0);
    EXPECT_EQ(front.blDelayCutTop, rear_later ? 1 : 0);
    EXPECT_EQ(rear.blDelayCutTop, rear_later ? 0 : 1);
    for (const auto& cut : {front, rear}) {
      EXPECT_EQ(cut.dwCutTop, 30u);
      EXPECT_EQ(cut.Pixel, 2552u);
      // Side edges are zero, so no columns are cut; blColor is 0 because the job is grey.
      EXPECT_EQ(cut.dwCutLeft + cut.dwCutRight, 0u);
      EXPECT_EQ(cut.blColor, 0);
    }
  }
}

TEST(ImagePlanBlockTest, LineArtSidesShareOneBlock) {
  Prepared job(LineArt(4));
  const Plan front = job.front();
  const Plan rear = job.rear();
  ASSERT_EQ(front.count, 1u);
  // Pointer equality: both sides' only stage reads one shared parameters block, not two equal
  // copies.
  EXPECT_EQ(front.stages[0].parameters, rear.stages[0].parameters);
  const auto lineart = front.block<LineartBlock>(0);
  EXPECT_EQ(lineart.Pixel, 2544u);
  EXPECT_EQ(lineart.bThreshold, 128);
}

TEST(ImagePlanBlockTest, HalftoneTableFromTheModelsPatterns) {
  Prepared job(LineArt(1, 1, 3));
  const auto halftone = job.front().block<HalftoneBlock>(0);
  // The inquiry puts patterns 1..5 on tables 0..4, so pattern 3 maps to table 2.
  EXPECT_EQ(halftone.bTableIndex, 2);
  EXPECT_EQ(halftone.blCustomHalftoneTable, 0);
  EXPECT_EQ(halftone.Pixel, 2544u);
}

TEST(ImagePlanBlockTest, YccOverTheSensorPacksBothSidesThenConverts) {
  // At 400 dpi byte 1 of the registry value applies, here 0x05, giving type 5; the device then
  // scans at 600 dpi.
  Prepared job(Job(4, 24, 4, 400, 400, 2000, 3300, 50), {}, 0x0500);
  const Plan front = job.front();
  const Plan rear = job.rear();
  ASSERT_EQ(front.ids(), (Ids{31, 29, 19}));
  ASSERT_EQ(rear.ids(), (Ids{31, 29, 19}));
  const auto front_pack = front.block<geometry::BoltCisPackBlock>(0);
  const auto rear_pack = rear.block<geometry::BoltCisPackBlock>(0);
  // Offsets and widths are in 600 dpi pixels: Left 50 becomes 600 * 50 / 300 = 100.
  EXPECT_EQ(front_pack.dwResolution, 600u);
  EXPECT_EQ(front_pack.dwPixelSize, 1u);
  EXPECT_EQ(front_pack.dwLeft, 100u);
  EXPECT_EQ(front_pack.dwPixels, 5160u - 1060u - 100u);
  // In this duplex job the front pack is reversed and the rear is not.
  EXPECT_EQ(front_pack.blReverse, 1);
  EXPECT_EQ(rear_pack.blReverse, 0);
  const auto ycc = front.block<YccToColorBlock>(1);
  EXPECT_EQ(ycc.Pixel, 4000u);
  EXPECT_DOUBLE_EQ(ycc.fYCCRPart, 0.299);
  EXPECT_DOUBLE_EQ(ycc.fYCCGPart, 0.587);
  EXPECT_DOUBLE_EQ(ycc.fYCCBPart, 0.114);
  EXPECT_EQ(ycc.blApplyGamma, 0);
  const auto scale = front.block<geometry::ScaleBlock>(2);
  EXPECT_EQ(front.stages[2].parameters, rear.stages[2].parameters);
  // Scales from device to application size: 4000 pixels to 400 * 2000 / 300 = 2666 (rounded down),
  // and 600 * 3300 / 300 = 6600 lines to 4400.
  EXPECT_EQ(scale.dwSrcWidth, 4000u);
  EXPECT_EQ(scale.dwDestWidth, 2666u);
  EXPECT_EQ(scale.blColor, 1);
  EXPECT_EQ(scale.blYByRate, 0);
  EXPECT_EQ(scale.dwSrcLength, 6600u);
  EXPECT_EQ(scale.dwDestLength, 4400u);

  // The rear-only job is not mirrored on either side.
  Prepared rear_only(Job(4, 24, 5, 400, 400, 2000, 3300, 50));
  EXPECT_EQ(rear_only.front().block<geometry::BoltCisPackBlock>(0).blReverse, 0);
}

TEST(ImagePlanBlockTest, ScaleLinesLeaveOutAlignmentAndCutTop) {
  // Grey 400 dpi duplex with a later rear edge, scanned at 600 x 600; duplex
  // lines in multiples of 4: 6602 + 60 lines, aligned up by 2.
  Prepared job;
  // Word 142 goes from the fixture's 1 to 4, so duplex line counts are rounded up to multiples of
  // 4.
  job.inquiry.SetWord(142, 4);
  job.Run(Job(2, 8, 4, 400, 400, 2550, 3301), {100, 160, 0, 0});
  ASSERT_EQ(job.front().ids(), (Ids{22, 19}));
  ASSERT_EQ(job.model.extra_lines(), 2u);
  ASSERT_EQ(job.model.cut_top(), 60u);
  const auto scale = job.front().block<geometry::ScaleBlock>(1);
  EXPECT_EQ(scale.blYByRate, 0);
  // 600 * 3301 / 300 = 6602 source lines; 6602 plus 60 cut-top lines is 6662, rounded up to 6664
  // for the 2 extra lines, yet neither the extra lines nor the cut top count toward the scale's
  // source length; 400 * 3301 / 300 gives 4401 destination lines.
  EXPECT_EQ(scale.dwSrcLength, 6602u);
  EXPECT_EQ(scale.dwDestLength, 4401u);
  EXPECT_EQ(scale.dwSrcWidth, 5100u);
}

TEST(ImagePlanBlockTest, UnknownLengthScalesByRate) {
  ScanParameter a = Job(2, 8, 4, 400, 400, 2550, 3300);
  // All four length fields become 0xFFFF, which the model takes as no known length.
  testing::SetLengthUnknown(a);
  Prepared job(a, {100, 160, 0, 0});
  ASSERT_EQ(job.front().ids(), (Ids{22, 19}));
  const auto scale = job.front().block<geometry::ScaleBlock>(1);
  // With no length, lines are scaled by the ratio of the application's to the device's resolution,
  // 400 over 600.
  EXPECT_EQ(scale.blYByRate, 1);
  EXPECT_EQ(scale.dwYRateFraction[0], 400u);
  EXPECT_EQ(scale.dwYRateFraction[1], 600u);
  // No line counts of this or an earlier job are left for a stage to read.
  EXPECT_EQ(scale.dwSrcLength, 0u);
  EXPECT_EQ(scale.dwDestLength, 0u);
}

TEST(ImagePlanBlockTest, FrontShiftedPastTheSensorIsCutAndPadded) {
  // Type 2 from byte 0 at 300 dpi; a front side edge of 20 moves only the front window.
  Prepared job(Job(4, 24, 4, 300, 300, 2580, 3300, 20), {0, 0, 20, 0}, 0x0002);
  const Plan front = job.front();
  const auto cut = front.block<geometry::CutImageBlock>(0);
  EXPECT_EQ(cut.Pixel, 2580u);
  EXPECT_EQ(cut.dwCutLeft, 40u);
  EXPECT_EQ(cut.dwCutRight, 0u);
  EXPECT_EQ(cut.blColor, 1);
  // The cut drops 40 pixels on the left, leaving 2540 three-byte pixels, and the padding adds 40 *
  // 3 = 120 zero bytes on the right to restore 2580 pixels.
  const auto padding = front.block<geometry::LeftRightPaddingBlock>(1);
  EXPECT_EQ(padding.dwSourceBytesPerLine, 2540u * 3);
  EXPECT_EQ(padding.dwLeftPaddingBytes, 0u);
  EXPECT_EQ(padding.dwRightPaddingBytes, 120u);
  EXPECT_EQ(padding.bPaddingValue, 0);
  // The rear chain passes the front's width on.
  EXPECT_EQ(job.rear().block<geometry::NoProcessingBlock>(0).Pixel, 2580u);
}

TEST(ImagePlanBlockTest, BackgroundPackUsesTheDeviceResolutionForOffsetAndWidth) {
  // Application 400 dpi, device 600 dpi: offset and width in 600 dpi pixels.
  Prepared job(Job(4, 24, 4, 400, 400, 2000, 3300, 50), {}, 0x0500);
  const Plan front = job.front_background();
  const Plan rear = job.rear_background();
  const auto front_pack = front.block<geometry::BoltCisPackBlock>(0);
  const auto rear_pack = rear.block<geometry::BoltCisPackBlock>(0);
  // The background plan holds its own pack block rather than pointing at the image plan's.
  EXPECT_NE(front.stages[0].parameters, job.front().stages[0].parameters);
  for (const auto& pack : {front_pack, rear_pack}) {
    EXPECT_EQ(pack.dwResolution, 600u);
    EXPECT_EQ(pack.dwLeft, 100u);
    // Unlike the image pack, the background pack spans the window's full 4000 device pixels.
    EXPECT_EQ(pack.dwPixels, 4000u);
    EXPECT_EQ(pack.dwPixelSize, 1u);
  }
  EXPECT_EQ(front_pack.blReverse, 1);
  EXPECT_EQ(rear_pack.blReverse, 0);
  EXPECT_EQ(front.block<YccToColorBlock>(1).Pixel, 4000u);
  const auto scale = front.block<geometry::ScaleBlock>(2);
  EXPECT_EQ(scale.dwSrcWidth, 4000u);
  EXPECT_EQ(scale.dwDestWidth, 2666u);
  EXPECT_EQ(scale.dwSrcLength, 2u);  // the device's background lines (YCC pairs)
  EXPECT_EQ(scale.dwDestLength, 2u);
  EXPECT_EQ(scale.blColor, 1);
  // The last stage ends at the application's 2666 pixels.
  EXPECT_EQ(front.block<PixelCountBlock>(3).Pixel, 2666u);
}

TEST(ImagePlanBlockTest, GetImagePlanKnowsFourLists) {
  // Type 3 at 300 dpi, whose background list in the case table has two stages.
  Prepared job(Job(4, 24, 1, 300, 300, 2000, 3300, 100), {}, 0x0003);
  std::uint32_t count = 0;
  const ImageStage* stages = nullptr;
  EXPECT_TRUE(job.model.GetImagePlan(kRearBackgroundPlan, &count, &stages));
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(stages[0].id, kStageBoltCisPack);
  EXPECT_EQ(stages[0].parameters, job.rear_background().stages[0].parameters);
  // List 4 is past the four known lists, so the call fails and clears both outputs.
  EXPECT_FALSE(job.model.GetImagePlan(4, &count, &stages));
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(stages, nullptr);
}

TEST(ImagePlanBlockTest, PlansAreRebuiltForEachJob) {
  // The second job, plain colour at 300 dpi, has empty front and rear lists in the case table, so
  // any stage found would be left over from the line-art job.
  Pw5150Inquiry inquiry;
  TestPW5150 model;
  model.PrepareJob(LineArt(4));
  model.PrepareJob(Job(4, 24, 1, 300, 300, 2552, 3300));
  // Starting at 9 shows that GetImagePlan wrote the count.
  std::uint32_t count = 9;
  const ImageStage* stages = nullptr;
  model.GetImagePlan(kFrontImagePlan, &count, &stages);
  EXPECT_EQ(count, 0u);
  model.GetImagePlan(kRearImagePlan, &count, &stages);
  EXPECT_EQ(count, 0u);
}

}  // namespace
}  // namespace pw::engine
