// How a page's lines are laid out for the image steps: sample size, samples per pixel, line strides.
#pragma once

#include <algorithm>
#include <cstdint>

#include "state/scan_settings.h"

namespace pw::isis {

// 2 bytes per sample on 48-bit colour pages, else 1.
inline std::uint32_t SampleSize(const ScanSettings& s) { return s.OutputBits == 48 ? 2 : 1; }

// Samples per pixel for the filters and the scaling: 3 on colour pages. Pages
// made bilevel or 4-bit in software are filtered as the grey lines they are
// scanned as.
inline std::uint32_t PixelSamples(const ScanSettings& s) { return s.OutputBits >= 24 ? 3 : 1; }

// Bytes of a delivered line before any packing: the lines the scaling and the
// filters write, OutPixels wide.
inline std::uint32_t WideLineBytes(const ScanSettings& s) {
  return std::max(s.Geometry.OutBytesPerLine, SampleSize(s) * PixelSamples(s) * s.Geometry.OutPixels);
}

// The largest line of the page in bytes, for the line buffers.
inline std::uint32_t LargestLineBytes(const ScanSettings& s) {
  const PageGeometry& g = s.Geometry;
  return SampleSize(s) * std::max({g.ScanPixels, g.OutPixels, g.ScanBytesPerLine, g.OutBytesPerLine, WideLineBytes(s)});
}

}  // namespace pw::isis
