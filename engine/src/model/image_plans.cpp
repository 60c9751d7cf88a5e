// The front and rear image plans: the stages that turn the device's image into the application's.
#include <cstdint>
#include <optional>

#include "model/capabilities.h"
#include "model/color_transfer_type.h"
#include "model/plan_stages.h"
#include "model/scanner_family.h"
#include "model/sensor_width.h"

namespace pw::engine {

namespace {

// A stage block whose fields all come from this job: blocks are rebuilt from
// zero, so nothing of an earlier job's plan (line counts, cuts) survives.
template <class Block>
Block& Fresh(Block& block) {
  block = Block{};
  return block;
}

bool HasCuts(const SideWindow& cuts, std::uint32_t cut_top) {
  return cut_top != 0 || cuts.cut_left != 0 || cuts.cut_right != 0;
}

}  // namespace

bool CScannerFamily::GetImagePlan(std::uint32_t list, std::uint32_t* count, const ImageStage** stages) {
  const StagePlan* plan = nullptr;
  switch (list) {
    case kFrontImagePlan: plan = &front_plan_; break;
    case kRearImagePlan: plan = &rear_plan_; break;
    case kFrontBackgroundPlan: plan = &front_background_plan_; break;
    case kRearBackgroundPlan: plan = &rear_background_plan_; break;
    default: break;
  }
  if (count) *count = plan ? plan->count() : 0;
  if (stages) *stages = plan ? plan->entries() : nullptr;
  return plan != nullptr;
}

std::uint32_t CScannerFamily::MakeImagePlans() {
  const ScanParameter& a = application_parameter_;
  const ScanParameter& p = device_parameter_;
  front_plan_.Clear();
  rear_plan_.Clear();
  ImagePlanBlocks& blocks = image_blocks_;

  std::uint32_t front_width = p.PixelNum;
  std::uint32_t rear_width = p.PixelNum;
  std::uint8_t mode = p.ScanMode;
  std::uint8_t bits = p.BitPerPixel;
  // The cuts the cut stages make (the sensor pack makes them itself).
  SideWindow front_cuts;
  SideWindow rear_cuts;
  const std::uint32_t type = ColorTransferType();
  const std::uint32_t sensor_pixels = SensorPixels(p.XRes);

  const auto add_pack = [&](std::uint32_t pixel_size) {
    const SideWindow& f = geometry_.front;
    const SideWindow& r = geometry_.rear;
    // The side shift leaves no cut negative; a window that still did not lie
    // on the sensor would be refused by the pack stage.
    Fresh(blocks.front_pack) =
        CisPackBlock(p.XRes, pixel_size, static_cast<std::uint32_t>(f.cut_left),
                     static_cast<std::uint32_t>(sensor_pixels - f.cut_right - f.cut_left), true, p.ScanMethod);
    Fresh(blocks.rear_pack) =
        CisPackBlock(p.XRes, pixel_size, static_cast<std::uint32_t>(r.cut_left),
                     static_cast<std::uint32_t>(sensor_pixels - r.cut_right - r.cut_left), false, p.ScanMethod);
    front_plan_.Add(kStageBoltCisPack, &blocks.front_pack);
    rear_plan_.Add(kStageBoltCisPack, &blocks.rear_pack);
    front_width = blocks.front_pack.dwPixels;
    rear_width = blocks.rear_pack.dwPixels;
  };
  const auto take_cuts = [&] {
    front_cuts = SideWindow{geometry_.front.cut_left, geometry_.front.cut_right, 0, 0};
    rear_cuts = SideWindow{geometry_.rear.cut_left, geometry_.rear.cut_right, 0, 0};
  };

  // The sensor's pixel order and the YCC the device may deliver.
  if (mode == 4 && bits == 24) {
    if (type == kColorTransferHostPack) {
      add_pack(3);
    } else {
      take_cuts();
    }
  } else if (mode == 2 && bits == 8) {
    take_cuts();
  } else if (mode == 12 && bits == 16 && p.CompressionArgument == 0 && a.ScanMode != 12 && a.BitPerPixel != 16) {
    if (type == kColorTransferYccHostPack) {
      add_pack(1);
    } else {
      take_cuts();
    }
    Fresh(blocks.front_ycc) = YccBlock(front_width);
    Fresh(blocks.rear_ycc) = YccBlock(rear_width);
    front_plan_.Add(kStageBoltYcc422ToC24, &blocks.front_ycc);
    rear_plan_.Add(kStageBoltYcc422ToC24, &blocks.rear_ycc);
    mode = 4;
    bits = 24;
  }
  const bool colour = mode == 4;

  // With a leading-edge difference one side loses its first cut-top lines
  // and the other its last ones.
  const bool rear_later = geometry_.leading_direction < 0;
  if (HasCuts(front_cuts, cut_top_)) {
    PlanCut(front_plan_, blocks.front_cut, front_width, front_cuts, colour, rear_later);
  }
  if (HasCuts(rear_cuts, cut_top_)) {
    PlanCut(rear_plan_, blocks.rear_cut, rear_width, rear_cuts, colour, !rear_later);
  }

  const auto add_padding = [&](StagePlan& plan, geometry::LeftRightPaddingBlock& block, std::uint32_t& width,
                               const SideWindow& side) {
    if (side.left_padding == 0 && side.right_padding == 0) return false;
    Fresh(block);
    block.dwSourceBytesPerLine = static_cast<std::uint32_t>(std::uint64_t{bits} * width / 8);
    block.dwLeftPaddingBytes = static_cast<std::uint32_t>(side.left_padding);
    block.dwRightPaddingBytes = static_cast<std::uint32_t>(side.right_padding);
    block.bPaddingValue = 0;
    plan.Add(kStageLeftRightPadding, &block);
    if (bits != 0) {
      width += static_cast<std::uint32_t>(
          (std::uint64_t{block.dwLeftPaddingBytes} + block.dwRightPaddingBytes) * 8 / bits);
    }
    return true;
  };
  add_padding(front_plan_, blocks.front_padding, front_width, geometry_.front);
  // The rear width is not read after its padding.
  std::uint32_t rear_padded = rear_width;
  add_padding(rear_plan_, blocks.rear_padding, rear_padded, geometry_.rear);

  if (scale_needed_) PlanScale(front_width, colour);

  // The device scans grey for the application's line art and halftone.
  if (mode == 2 && bits == 8 && a.ScanMode != pw5150::kScanModeGray && a.BitPerPixel != 8) {
    const std::optional<StageListEntry> conversion =
        ConversionStage(a.ScanMode, a.BitPerPixel, a.PixelNum, a.HTPatternNo, HasCapability(kCapabilityDriverHalftone), blocks.conversion);
    if (conversion) {
      front_plan_.Add(conversion->id, conversion->parameters);
      rear_plan_.Add(conversion->id, conversion->parameters);
    }
  }

  // A duplex job has a rear chain whenever it has a front one.
  if (!front_plan_.empty() && rear_plan_.empty() && p.ScanMethod == pw5150::kScanMethodFeederDuplex) {
    Fresh(blocks.no_processing).Pixel = front_width;
    rear_plan_.Add(kStageNoProcessing, &blocks.no_processing);
  }
  return front_plan_.count();
}

void CScannerFamily::PlanCut(StagePlan& plan, geometry::CutImageBlock& block, std::uint32_t& width,
                             const SideWindow& cuts, bool colour, bool delay) {
  Fresh(block);
  block.blColor = colour ? 1 : 0;
  block.blOneBit = 0;
  block.blDelayCutTop = delay ? 1 : 0;
  block.Pixel = width;
  block.dwCutLeft = static_cast<std::uint32_t>(cuts.cut_left);
  block.dwCutRight = static_cast<std::uint32_t>(cuts.cut_right);
  block.dwCutTop = cut_top_;
  plan.Add(kStageCutImage, &block);
  // Cuts wider than the line are refused by the stage when the chain is made.
  width -= block.dwCutLeft + block.dwCutRight;
}

void CScannerFamily::PlanScale(std::uint32_t front_width, bool colour) {
  const ScanParameter& a = application_parameter_;
  const ScanParameter& p = device_parameter_;
  geometry::ScaleBlock& block = Fresh(image_blocks_.scale);
  block.dwSrcWidth = front_width;
  block.dwDestWidth = a.PixelNum;
  block.blColor = colour ? 1 : 0;
  if (length_unknown_ || (p.ExtScanParam & pw5150::kExtContinuousScan) != 0) {
    // No page length to scale to: every block is scaled by the resolutions' ratio.
    block.blYByRate = 1;
    block.dwYRateFraction[0] = a.YRes;
    block.dwYRateFraction[1] = p.YRes;
  } else {
    block.blYByRate = 0;
    block.dwSrcLength = long_line_count_ - extra_lines_ - cut_top_;
    block.dwDestLength = LongLineNum(a);
  }
  const std::uint32_t stage =
      (p.ExtScanParam & pw5150::kExtPreview) != 0 ? kStageNearestScale : kStageBilinearScale;
  front_plan_.Add(stage, &block);
  rear_plan_.Add(stage, &block);
}

}  // namespace pw::engine
