// The background plans: the stages that turn the device's background lines into the application's format.
#include <cstdint>
#include <optional>

#include "model/capabilities.h"
#include "model/color_transfer_type.h"
#include "model/inquiry_view.h"
#include "model/plan_stages.h"
#include "model/scanner_family.h"
#include "model/sensor_width.h"

namespace pw::engine {

namespace {

// JPEG modes count as the colour or grey they compress.
std::uint8_t UncompressedMode(std::uint8_t mode) {
  // Modes 7 to 10 map to 4 and mode 11 maps to 2, so mode 9 counts as 4; every other mode is
  // returned unchanged.
  if (mode >= 7 && mode <= 10) return 4;
  if (mode == 11) return 2;
  return mode;
}

}  // namespace

// Both plans are rebuilt from scratch in a fixed order: pack or YCC, then scale, conversion and
// unpack. The lists receive addresses of members of background_blocks_, not of locals.
void CScannerFamily::MakeBackgroundPlan() {
  const ScanParameter& a = application_parameter_;
  const ScanParameter& p = device_parameter_;
  BackgroundPlanBlocks& blocks = background_blocks_;
  front_background_plan_.Clear();
  rear_background_plan_.Clear();
  // Every stage goes on both sides' lists.
  const auto add = [this](std::uint32_t id, const void* front_block, const void* rear_block) {
    front_background_plan_.Add(id, front_block);
    rear_background_plan_.Add(id, rear_block);
  };

  const std::uint32_t alignment = InquiryPixelAlignment(p);
  // The width is the device's pixel count, or inquiry word 85 scaled from 300 dpi, then rounded
  // down to the alignment. For example, 2550 at 600 dpi gives 5100; with an alignment of 32 that
  // becomes 5088.
  std::uint64_t width = HasCapability(kCapabilityScanPixelWidth) ? p.PixelNum : std::uint64_t{InquiryWord(85)} * p.XRes / 300;
  width = width / alignment * alignment;

  std::uint8_t device_mode = UncompressedMode(p.ScanMode);
  const std::uint8_t application_mode = UncompressedMode(a.ScanMode);
  std::uint8_t device_bits = p.BitPerPixel;
  const std::uint8_t application_bits = a.BitPerPixel;
  const std::uint32_t type = ColorTransferType();

  // Left and width go from 300-dpi units to the device resolution: a width of 2400 at XRes 600
  // packs 4800 pixels. That packed width then replaces the sensor width for the scale test.
  const auto add_pack = [&](std::uint32_t pixel_size) {
    // Offset and width both at the device resolution the pack works in.
    const auto left = static_cast<std::uint32_t>(std::uint64_t{p.XRes} * a.Left / 300);
    const auto pixels = static_cast<std::uint32_t>(std::uint64_t{a.Width} * p.XRes / 300);
    blocks.front_pack = CisPackBlock(p.XRes, pixel_size, left, pixels, true, p.ScanMethod);
    blocks.rear_pack = CisPackBlock(p.XRes, pixel_size, left, pixels, false, p.ScanMethod);
    add(kStageBoltCisPack, &blocks.front_pack, &blocks.rear_pack);
    width = pixels;
  };

  // Uncompressed 16-bit mode-12 device data, when the application wants neither mode 12 nor 16
  // bits, becomes 24-bit colour. Later stages therefore see mode 4.
  if (device_mode == 12 && device_bits == 16 && p.CompressionArgument == 0 && a.ScanMode != 12 &&
      application_bits != 16) {
    if (type == kColorTransferYccHostPack) add_pack(1);
    blocks.ycc = YccBlock(static_cast<std::uint32_t>(width));
    add(kStageBoltYcc422ToC24, &blocks.ycc, &blocks.ycc);
    device_mode = 4;
    device_bits = 24;
  } else if (device_mode == 4 && device_bits == 24 && type == kColorTransferHostPack) {
    add_pack(3);
  }

  // A scale stage is added only when the widths differ. The source and destination lengths are
  // both byBackgroundLines, so only the width changes; blColor is 1 for colour data.
  if (width != a.PixelNum) {
    blocks.scale = geometry::ScaleBlock{};
    blocks.scale.dwSrcWidth = static_cast<std::uint32_t>(width);
    blocks.scale.dwSrcLength = p.byBackgroundLines;
    blocks.scale.dwDestWidth = a.PixelNum;
    blocks.scale.dwDestLength = p.byBackgroundLines;
    blocks.scale.blColor = device_mode == 4 ? 1 : 0;
    blocks.scale.blYByRate = 0;
    add(kStageNearestScale, &blocks.scale, &blocks.scale);
  }

  // Grey 8-bit data is converted only when the application differs in both mode and depth. When
  // ConversionStage yields nothing, no stage is added.
  if (device_mode == 2 && device_bits == 8 && application_mode != 2 && application_bits != 8) {
    const std::optional<StageListEntry> conversion = ConversionStage(
        application_mode, application_bits, a.PixelNum, a.HTPatternNo, HasCapability(kCapabilityDriverHalftone), blocks.conversion);
    if (conversion) add(conversion->id, conversion->parameters, conversion->parameters);
  }

  // The colour unpack, when needed, is always the last stage on both lists.
  if (application_mode == 4 && application_bits == 24) {
    blocks.unpack = PixelCountBlock{};
    blocks.unpack.Pixel = a.PixelNum;
    add(kStageBackgroundColorUnpack, &blocks.unpack, &blocks.unpack);
  }
}

}  // namespace pw::engine
