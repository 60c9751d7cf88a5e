// Column means and gains of the shading table.
#include "calibration/shading_gains.h"

#include <algorithm>

#include "calibration/calibration.h"
#include "model/capabilities.h"
#include "model/scanner.h"

namespace pw::engine {

namespace {

// The gain that leaves a pixel unchanged, equal to kNeutralGain, and the floor of the clamp below.
constexpr std::uint64_t kGainUnit = 16384;
constexpr std::uint64_t kMaxGain = 65535;

// Sample `index` of line `line`, scaled to 16 bits (two-byte samples are little-endian).
std::uint16_t Sample(const ShadingLayout& layout, const std::uint8_t* image, std::uint32_t line, std::uint32_t index) {
  const std::size_t at = (static_cast<std::size_t>(line) * layout.samples + index) * layout.bytes_per_sample;
  if (layout.bytes_per_sample == 2) return static_cast<std::uint16_t>(image[at] | image[at + 1] << 8);
  // One-byte samples move to the high byte: 0x80 becomes 0x8000, so both widths compare against
  // 16-bit targets.
  return static_cast<std::uint16_t>(image[at] << 8);
}

std::uint16_t OneChannelTarget(const CalibrationFormat& format, std::uint8_t color_filter) {
  switch (color_filter) {
    case 1: return format.targets[0];
    case 3: return format.targets[2];
    default: return format.targets[1];
  }
}

}  // namespace

bool UsesPerChannelData(const CScanner& model, const ScanParameter& current, std::uint8_t format_flags) {
  // Modes above 2 always take per-channel data, whatever the capabilities.
  if (current.ScanMode > 2) return true;
  if (model.HasCapability(kCapabilityFilterShading)) return current.ColorFilter == 0;
  // The filter-shading capability is checked first and ignores the format flag; only this
  // capability needs the flag.
  if (model.HasCapability(kCapabilityPerChannelShading)) return current.ColorFilter == 0 && (format_flags & kFlagPerChannelData) != 0;
  return false;
}

std::uint16_t ShadingGain(std::uint32_t mean, std::uint16_t target) {
  const std::uint64_t scaled_target = static_cast<std::uint64_t>(target) * 256;
  // The target is scaled by 256 as well: target 200 gives 51200, and mean 25600 gives 16384 x
  // 51200 / 25600 = 32768; a zero mean divides by 1.
  const std::uint64_t gain = kGainUnit * scaled_target / std::max<std::uint32_t>(mean, 1);
  return static_cast<std::uint16_t>(std::clamp(gain, kGainUnit, kMaxGain));
}

std::vector<std::uint16_t> ComputeShadingGains(const ShadingLayout& layout, const CalibrationFormat& format,
                                               std::uint8_t color_filter, const std::uint8_t* image) {
  std::vector<std::uint16_t> gains(layout.samples, kNeutralGain);
  if (layout.per_channel && format.targets[0] == 0) return gains;
  // One buffer is reused for every column; TrimmedMean reorders it in place.
  std::vector<std::uint16_t> column(layout.column_lines);
  const std::uint16_t one_channel_target = OneChannelTarget(format, color_filter);
  for (std::uint32_t i = 0; i < layout.samples; ++i) {
    for (std::uint32_t line = 0; line < layout.column_lines; ++line) column[line] = Sample(layout, image, line, i);
    std::uint16_t mean = TrimmedMean(column.data(), layout.column_lines);
    // A zero mean is raised to 1.
    if (mean == 0) mean = 1;
    if (layout.per_channel) {
      const std::uint32_t channel = i % 3;
      // Samples come interleaved per pixel and gains go out planar: with W = 100, sample 7 is
      // pixel 2 of channel 1, stored at 2 + 100 = 102.
      gains[i / 3 + channel * layout.width] = ShadingGain(mean, format.targets[channel]);
    } else {
      gains[i] = ShadingGain(mean, one_channel_target);
    }
  }
  return gains;
}

}  // namespace pw::engine
