// Software bilevel (threshold and halftone), 4-bit packing and inversion, in place on a strip.
#pragma once

#include <cstdint>

#include "state/scan_settings.h"

namespace pw::isis {

// The eight 8x8 halftone threshold matrices.
const std::uint8_t (&HalftoneMatrix(std::uint32_t number))[8][8];

// 8-bit grey lines of OutPixels bytes to 1-bit lines of OutBytesPerLine bytes,
// first pixel in the most significant bit, a bit set when the pixel is below
// its threshold: 128 for line art (ImageType 0), else the matrix
// HalftonePattern at row (LinesDone + line) mod 8 and column = bit position.
void PackBilevel(std::uint8_t* delivered, const std::uint8_t* source, const ScanSettings& settings,
                 std::uint32_t lines);

// 8-bit grey to 4-bit grey, two pixels per byte, the left one in the high half.
void PackGray4(std::uint8_t* delivered, const std::uint8_t* source, const ScanSettings& settings);

// Every byte of `lines` lines of `length` bytes complemented.
void InvertBytes(std::uint8_t* delivered, const std::uint8_t* source, std::uint32_t lines, std::uint32_t length,
                 std::uint32_t sample_size);

}  // namespace pw::isis
