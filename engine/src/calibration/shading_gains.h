// The shading gains: one 16-bit gain per pixel and channel from the calibration image's column means.
#pragma once

#include <cstdint>
#include <vector>

#include "calibration/calibration_format.h"
#include "model/scan_parameter.h"

namespace pw::engine {

class CScanner;

// The gain that leaves a pixel as it is; the floor of every gain.
inline constexpr std::uint16_t kNeutralGain = 16384;

// Whether the calibration image holds the three channels of each pixel:
// `current` is the scan's adjusted parameters, `format_flags` byte 5 of the format.
bool UsesPerChannelData(const CScanner& model, const ScanParameter& current, std::uint8_t format_flags);

// 16384 x target / mean, truncated and kept within 16384..65535. `target` is the
// format's 16-bit target; the product is taken in 64 bits, so no target or mean
// can make it wrap.
std::uint16_t ShadingGain(std::uint32_t mean, std::uint16_t target);

// The gain table of `image` (layout.image_bytes bytes): layout.samples gains, planar
// (the W gains of channel 0, then 1, then 2) with per-channel data. One-channel data
// takes its target from `color_filter` (1: channel 0, 3: channel 2, else channel 1).
// Per-channel data whose channel-0 target is 0 gets no gains computed: every entry
// is then the neutral gain, so that nothing undefined reaches the device.
std::vector<std::uint16_t> ComputeShadingGains(const ShadingLayout& layout, const CalibrationFormat& format,
                                               std::uint8_t color_filter, const std::uint8_t* image);

}  // namespace pw::engine
