// The bilevel, 4-bit and inversion steps of the strip pipeline.
#include "image/bilevel.h"

#include <cstddef>

namespace pw::isis {
namespace {

// Indexed [pattern][row][column]. A pixel whose grey value is below the entry for its row and
// column becomes a set bit.
constexpr std::uint8_t kMatrices[8][8][8] = {
    {{127, 201, 174, 147, 120, 46, 73, 100}, {103, 83, 56, 110, 137, 157, 184, 130},
     {53, 19, 26, 90, 194, 228, 221, 151},   {76, 39, 32, 63, 164, 208, 215, 178},
     {117, 46, 70, 97, 124, 201, 171, 144},  {140, 161, 188, 134, 107, 86, 59, 113},
     {194, 228, 221, 154, 53, 19, 26, 93},   {167, 208, 215, 181, 80, 39, 32, 66}},
    {{127, 140, 130, 144, 134, 147, 124, 137}, {154, 167, 157, 171, 161, 174, 151, 164},
     {181, 194, 184, 198, 188, 201, 178, 191}, {208, 221, 211, 225, 215, 228, 205, 218},
     {19, 32, 22, 36, 26, 39, 16, 29},         {46, 59, 49, 63, 53, 66, 43, 56},
     {73, 86, 76, 90, 80, 93, 70, 83},         {100, 113, 103, 117, 107, 120, 97, 110}},
    {{127, 154, 181, 208, 19, 46, 73, 100}, {140, 167, 194, 221, 32, 59, 86, 113},
     {130, 157, 184, 211, 22, 49, 76, 103}, {144, 171, 198, 225, 36, 63, 90, 117},
     {134, 161, 188, 215, 26, 53, 80, 107}, {147, 174, 201, 228, 39, 66, 93, 120},
     {124, 151, 178, 205, 16, 43, 70, 97},  {137, 164, 191, 218, 29, 56, 83, 110}},
    {{127, 46, 154, 26, 134, 53, 161, 19},  {73, 208, 100, 188, 80, 215, 120, 181},
     {167, 32, 140, 66, 174, 39, 147, 59},  {113, 194, 86, 228, 120, 201, 93, 221},
     {134, 53, 161, 19, 127, 46, 154, 26},  {80, 215, 120, 181, 73, 208, 100, 188},
     {174, 39, 147, 59, 167, 32, 140, 66},  {120, 201, 93, 221, 113, 194, 86, 228}},
    {{124, 137, 97, 110, 124, 137, 97, 110}, {29, 151, 83, 16, 29, 151, 83, 16},
     {43, 164, 70, 56, 43, 164, 70, 56},     {191, 178, 218, 205, 191, 178, 218, 205},
     {124, 137, 97, 110, 124, 137, 97, 110}, {29, 151, 83, 16, 29, 151, 83, 16},
     {43, 164, 70, 56, 43, 164, 70, 56},     {191, 178, 218, 205, 191, 178, 218, 205}},
    {{124, 97, 56, 137, 124, 97, 56, 137}, {83, 43, 178, 110, 83, 43, 178, 110},
     {29, 164, 205, 70, 29, 164, 205, 70}, {151, 191, 218, 16, 151, 191, 218, 16},
     {124, 97, 56, 137, 124, 97, 56, 137}, {83, 43, 178, 110, 83, 43, 178, 110},
     {29, 164, 205, 70, 29, 164, 205, 70}, {151, 191, 218, 16, 151, 191, 218, 16}},
    {{191, 70, 124, 178, 191, 70, 124, 178}, {205, 151, 97, 218, 205, 151, 97, 218},
     {83, 29, 43, 164, 83, 29, 43, 164},     {137, 16, 56, 110, 137, 16, 56, 110},
     {191, 70, 124, 178, 191, 70, 124, 178}, {205, 151, 97, 218, 205, 151, 97, 218},
     {83, 29, 43, 164, 83, 29, 43, 164},     {137, 16, 56, 110, 137, 16, 56, 110}},
    {{45, 155, 234, 237, 81, 165, 233, 236},  {194, 217, 240, 244, 200, 220, 240, 243},
     {229, 235, 111, 175, 231, 235, 135, 185}, {238, 241, 206, 223, 238, 242, 211, 227},
     {98, 170, 233, 236, 63, 160, 234, 237},   {203, 221, 239, 243, 197, 218, 240, 245},
     {232, 235, 147, 189, 230, 235, 122, 180}, {238, 242, 214, 228, 238, 241, 208, 225}}};

// One row used for every line: each of the eight columns thresholds at 128, so values 0 to 127 set
// their bit.
constexpr std::uint8_t kLineArt[8] = {128, 128, 128, 128, 128, 128, 128, 128};

}  // namespace

// number & 7 keeps any pattern number in 0..7, so pattern 9 selects matrix 1.
const std::uint8_t (&HalftoneMatrix(std::uint32_t number))[8][8] { return kMatrices[number & 7]; }

// The row index uses LinesDone + i, not i alone, so the halftone pattern continues across strip
// boundaries instead of restarting at row 0 of each strip. Each output byte consumes eight
// consecutive source bytes.
void PackBilevel(std::uint8_t* delivered, const std::uint8_t* source, const ScanSettings& s, std::uint32_t lines) {
  const PageGeometry& g = s.Geometry;
  for (std::uint32_t i = 0; i < lines; ++i) {
    const std::uint8_t* row =
        s.ImageType == 0 ? kLineArt : HalftoneMatrix(s.HalftonePattern)[(g.LinesDone + i) % 8];
    const std::uint8_t* in = source + static_cast<std::size_t>(i) * g.OutPixels;
    std::uint8_t* out = delivered + static_cast<std::size_t>(i) * g.OutBytesPerLine;
    // The delivered line is never longer than its source, so writing behind the read is safe in place.
    for (std::uint32_t j = 0; j < g.OutBytesPerLine; ++j) {
      std::uint8_t byte = 0;
      for (std::uint32_t k = 0; k < 8; ++k) {
        // With threshold 128 and source bytes 0, 200, 100, then five at 128 or above, bits 0x80
        // and 0x20 are set and the byte is 0xA0.
        if (in[8 * j + k] < row[k]) byte = static_cast<std::uint8_t>(byte | (0x80 >> k));
      }
      out[j] = byte;
    }
  }
}

// Keeps only the high nibble of each pixel: 0x3C then 0xF1 give 0x30 + 0x0F = 0x3F. Byte j reads
// source bytes 2j and 2j+1, never an earlier index, so one buffer can be both source and
// destination.
void PackGray4(std::uint8_t* delivered, const std::uint8_t* source, const ScanSettings& s) {
  const std::size_t bytes = static_cast<std::size_t>(s.Geometry.StripLines) * s.Geometry.OutBytesPerLine;
  for (std::size_t j = 0; j < bytes; ++j) {
    delivered[j] = static_cast<std::uint8_t>((source[2 * j] & 0xF0) + (source[2 * j + 1] >> 4));
  }
}

void InvertBytes(std::uint8_t* delivered, const std::uint8_t* source, std::uint32_t lines, std::uint32_t length,
                 std::uint32_t) {
  // Complementing 16-bit samples gives the same bytes as complementing each byte.
  const std::size_t bytes = static_cast<std::size_t>(lines) * length;
  // Each byte is read and written at the same index, so delivered and source may be the same
  // buffer.
  for (std::size_t i = 0; i < bytes; ++i) delivered[i] = static_cast<std::uint8_t>(~source[i]);
}

}  // namespace pw::isis
