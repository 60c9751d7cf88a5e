// What one batch scan asks of the scanner, and the ScanParameter and page geometry that follow from it.
#pragma once

#include <cstdint>

#include "pw5150/scan_parameter.h"

namespace pw::scan {

// Jpeg: colour pages compressed by the scanner, kept as it sends them.
enum class ColorMode : std::uint8_t { Color, Gray, Jpeg };

struct ScanSettings {
  ColorMode mode = ColorMode::Color;
  std::uint16_t dpi = 300;  // the same across and along the page
};

// The page as the engine hands it over: whole lines of pixels.
struct PageGeometry {
  std::uint32_t pixels = 0;           // per line
  std::uint32_t lines = 0;            // of a full letter page
  std::uint32_t bytes_per_pixel = 0;  // 3 (RGB) or 1 (grey)
  std::uint64_t LineBytes() const { return static_cast<std::uint64_t>(pixels) * bytes_per_pixel; }
  std::uint64_t PageBytes() const { return LineBytes() * lines; }
};

// Letter from the feeder, both sides, batch: every sheet in the feeder in one job.
pw5150::ScanParameter MakeScanParameter(const ScanSettings& settings);
PageGeometry GeometryOf(const pw5150::ScanParameter& parameter);

}  // namespace pw::scan
