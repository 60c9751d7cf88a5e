// Sensor pack, YCC and grey-conversion blocks of the plans.
#include "model/plan_stages.h"

#include "model/inquiry_view.h"

namespace pw::engine {

namespace {

// Halftone patterns: the model's own five, or as many as the device reports;
// never more than the table index of nine patterns allows.
constexpr std::uint8_t kModelPatterns = 5;
constexpr std::uint8_t kPatternLimit = 10;
constexpr std::uint8_t kHalftoneTables = 16;
constexpr std::uint8_t kLineartThreshold = 128;

}  // namespace

geometry::BoltCisPackBlock CisPackBlock(std::uint32_t xres, std::uint32_t pixel_size, std::uint32_t left,
                                        std::uint32_t pixels, bool front, std::uint8_t scan_method) {
  geometry::BoltCisPackBlock block{};
  block.dwResolution = xres;
  block.dwPixelSize = pixel_size;
  block.dwLeft = left;
  block.dwPixels = pixels;
  block.blReverse = front && scan_method != pw5150::kScanMethodFeederRear ? 1 : 0;
  return block;
}

YccToColorBlock YccBlock(std::uint32_t pixels) {
  YccToColorBlock block{};
  block.Pixel = pixels;
  block.fYCCRPart = 0.299;
  block.fYCCGPart = 0.587;
  block.fYCCBPart = 0.114;
  block.blApplyGamma = 0;
  return block;
}

std::optional<StageListEntry> ConversionStage(std::uint8_t mode, std::uint8_t bits, std::uint32_t pixels,
                                              std::uint8_t pattern, bool pattern_capability,
                                              ConversionBlocks& blocks) {
  if (bits != 1) return std::nullopt;
  if (mode == 0) {
    blocks.lineart = LineartBlock{};
    blocks.lineart.Pixel = pixels;
    blocks.lineart.bThreshold = kLineartThreshold;
    return StageListEntry{kStageGray8ToLineart, &blocks.lineart};
  }
  if (mode != 1) return std::nullopt;
  const std::uint8_t patterns = pattern_capability ? kModelPatterns : InquiryByte(63);
  if (pattern >= 1 && pattern <= patterns && pattern < kPatternLimit) {
    blocks.halftone = HalftoneBlock{};
    blocks.halftone.Pixel = pixels;
    blocks.halftone.blCustomHalftoneTable = 0;
    std::uint8_t index = static_cast<std::uint8_t>(pattern - 1);
    if (!pattern_capability) {
      // The device names the table of each of its patterns.
      index = static_cast<std::uint8_t>(InquiryByte(64 + pattern) - 1);
      if (index >= kHalftoneTables) index = 0;
    }
    blocks.halftone.bTableIndex = index;
    return StageListEntry{kStageGray8ToHalftone, &blocks.halftone};
  }
  // No pattern, or one the device does not have: error diffusion.
  blocks.diffusion = PixelCountBlock{};
  blocks.diffusion.Pixel = pixels;
  return StageListEntry{kStageErrorDiffusion, &blocks.diffusion};
}

}  // namespace pw::engine
