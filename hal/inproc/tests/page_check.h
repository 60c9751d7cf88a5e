// The check of a scanned grey side against the simulated scanner's page, byte for byte.
#pragma once

#include <cstdint>
#include <vector>

#include "simscanner/page_image.h"

namespace pw::hal::testing {

// Every byte of `image` (lines of `bytes_per_line` bytes, `width` grey pixels)
// is the simulator's byte of that sheet, side and line, through one tone curve
// that maps each value to one value and keeps black and white.
void CheckGreySide(const std::vector<std::uint8_t>& image, std::int32_t width, std::int32_t bytes_per_line,
                   std::int32_t lines, std::uint32_t sheet, simscanner::Side side);

}  // namespace pw::hal::testing
