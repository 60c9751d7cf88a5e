// Enlargement and reduction by linear interpolation, in millionths of a pixel or line, carried across strips.
#pragma once

#include <cstdint>

#include "state/page_state.h"
#include "state/scan_settings.h"

namespace pw::isis {

inline constexpr std::int64_t kUnit = 1000000;

// The page's line buffers and line-step table; a descreen page also gets a
// strip buffer fitted to its scanned lines. -700, or -702 without memory.
std::int32_t OpenScale(ScanSettings& settings, PageState& page);
void ReleaseScaleBuffers(PageState& page);

// Widens `lines` lines from ScanPixels to OutPixels.
void ScaleLineUp(std::uint8_t* delivered, const std::uint8_t* scanned, const ScanSettings& settings,
                 std::uint32_t lines);

// Produces StripLines delivered lines, reading and widening scanned lines as
// needed; the line count, or -716 when a read fails.
std::int32_t ReadScaledLines(ScanSettings& settings, PageState& page);

// The descreen steps of a strip by DescreenMode (StripLines becomes the delivered count).
void FilterAndScaleStrip(std::uint8_t* strip, ScanSettings& settings, PageState& page);
// Vertical reduction of StripLines scanned lines in place; the delivered count.
std::uint32_t ScaleLinesDown(ScanSettings& settings, PageState& page, std::uint8_t* strip);
// Horizontal reduction of StripLines lines in place.
void ScaleLineDown(std::uint8_t* delivered, const std::uint8_t* scanned, const ScanSettings& settings);

// Clamps StripLines before a read (walking the step table in a descreen mode).
void FitStripLines(ScanSettings& settings, const PageState& page);

}  // namespace pw::isis
