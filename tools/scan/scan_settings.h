// What one batch scan asks of the scanner, and the ScanParameter and page geometry that follow from it.
#pragma once

#include <cstdint>

#include "pw5150/scan_parameter.h"

namespace pw::scan {

// Jpeg: colour pages compressed by the scanner, kept as it sends them.
enum class ColorMode : std::uint8_t { Color, Gray, Jpeg };

// Where the sheets come from and which sides are scanned.
enum class ScanSource : std::uint8_t { FeederDuplex, FeederFront, Flatbed };

// The part of the page to scan, in 1/300 inch from the top-left corner; a
// width or length of 0 takes letter's.
struct ScanWindow {
  std::uint32_t left = 0;
  std::uint32_t top = 0;
  std::uint32_t width = 0;
  std::uint32_t length = 0;
};

struct ScanSettings {
  ScanSettings() = default;
  ScanSettings(ColorMode m, std::uint16_t d) : mode(m), dpi(d) {}

  ColorMode mode = ColorMode::Color;
  std::uint16_t dpi = 300;  // the same across and along the page
  ScanSource source = ScanSource::FeederDuplex;
  ScanWindow window;
};

// The page as the engine hands it over: whole lines of pixels.
struct PageGeometry {
  std::uint32_t pixels = 0;           // per line
  std::uint32_t lines = 0;            // of a full letter page
  std::uint32_t bytes_per_pixel = 0;  // 3 (RGB) or 1 (grey)
  std::uint64_t LineBytes() const { return static_cast<std::uint64_t>(pixels) * bytes_per_pixel; }
  std::uint64_t PageBytes() const { return LineBytes() * lines; }
};

// Letter (or the window) from the source, batch from the feeder: every sheet in the feeder in one job.
pw5150::ScanParameter MakeScanParameter(const ScanSettings& settings);
PageGeometry GeometryOf(const pw5150::ScanParameter& parameter);

}  // namespace pw::scan
