// The descreen (4x4 smoothing) and sharpen (3x3) filters with their line windows, carried across strips.
#pragma once

#include <cstdint>

#include "state/page_state.h"
#include "state/scan_settings.h"

namespace pw::isis {

// Smooths StripLines lines of `length` bytes in place with the window of the
// three lines before each one (modes 1 and 3: plain mean of 16; mode 2: 28
// with the inner samples of the middle lines weighted 4).
void DescreenFilter(std::uint8_t* delivered, std::uint8_t* strip, const ScanSettings& settings, PageState& page,
                    std::uint32_t length);

// Sharpens StripLines lines of OutPixels pixels in place with level 1..9; the
// delivered line k is the filter of line k - 1. Answers the line count.
std::uint32_t SharpenFilter(std::uint8_t* delivered, std::uint8_t* strip, std::uint32_t level,
                            const ScanSettings& settings, PageState& page);

// Per page, in this order; false without memory (all of the windows freed).
bool AllocDescreenBuffers(ScanSettings& settings, PageState& page);
bool AllocSharpenBuffers(const ScanSettings& settings, PageState& page);
void FreeDescreenBuffers(PageState& page);
void FreeSharpenBuffers(PageState& page);

}  // namespace pw::isis
