// The two YCC forms the simulated PW5150 sends colour pages in: each pair of RGB lines encoded as the device does.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pw::simscanner {

enum class YccTransfer : std::uint8_t {
  None,
  // Groups of 6 bytes per 2 x 2 pixels: Y top-left, Y bottom-left, Y top-right,
  // Y bottom-right, then the block's Cr and Cb (SET WINDOW compression 1).
  R2,
  // Four planes of one byte per column: Y of the first line, Y of the second,
  // then Cb and Cr shared by the column's two pixels (compression 4, detail 1).
  Bolt422,
};

// Bytes of one pair of lines of `pixels` pixels (an even count for R2).
std::size_t YccPairBytes(YccTransfer form, std::uint32_t pixels);

// Encodes two RGB lines (red, green, blue per pixel) into `out`, which holds
// YccPairBytes(form, pixels) bytes. Luma and colour differences of ITU-R BT.601
// (full range, colour differences centred on 128), each rounded to the nearest
// byte; a shared colour difference is the rounded mean of the pixels it covers.
void EncodeYccPair(YccTransfer form, const std::uint8_t* line0, const std::uint8_t* line1, std::uint32_t pixels,
                   std::uint8_t* out);

}  // namespace pw::simscanner
