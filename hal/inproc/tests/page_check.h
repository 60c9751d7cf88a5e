// The check of a scanned grey side against the simulated scanner's page, byte for byte.
#pragma once

#include <cstdint>
#include <vector>

#include "hal/kelhal.h"
#include "simscanner/page_image.h"
#include "simscanner/sim_server.h"

namespace pw::hal::testing {

// Every byte of `image` (lines of `bytes_per_line` bytes, `width` grey pixels)
// is the simulator's byte of that sheet, side and line, through one tone curve
// that maps each value to one value and keeps black and white.
void CheckGreySide(const std::vector<std::uint8_t>& image, std::int32_t width, std::int32_t bytes_per_line,
                   std::int32_t lines, std::uint32_t sheet, simscanner::Side side);

// Loads two short sheets into `server`, scans them through the scan client's
// HAL session on `hal` (grey, 300 dpi) and checks the four pages byte for byte.
void ScanTwoSheetsAndCheck(simscanner::SimServer& server, IKELHAL& hal);

}  // namespace pw::hal::testing
