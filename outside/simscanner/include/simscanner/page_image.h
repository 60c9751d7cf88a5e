// The synthetic documents of the simulated PW5150: what every scanned line holds, byte for byte.
//
// A page looks like a printed letter: paper-white margins, a header band whose blocks
// spell the sheet number, and rows of word-like bars. Every line also starts with a
// device-stamped tag (kTagPixels pixels) that names the sheet, the side and the line of
// the sheet it came from, so a test anywhere up the stack can tell where a byte came
// from (DecodeLineTag) and what it must be (ExpectedLine).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace pw::simscanner {

enum class Side : std::uint8_t { Front = 0, Rear = 1 };

// Pixel formats the device delivers.
enum class PixelKind : std::uint8_t {
  Binary,  // 1 bit per pixel, most significant bit first, 1 = black
  Gray8,
  Gray16,  // little-endian samples, value × 257
  Rgb24,   // red, green, blue per pixel
  Rgb48,   // little-endian 16-bit samples, red, green, blue
};

// One scanned line as the device produces it.
struct LineFormat {
  PixelKind kind = PixelKind::Gray8;
  std::uint32_t pixels = 0;       // pixels per line
  std::uint16_t x_res = 300;      // dots per inch
  std::uint16_t y_res = 300;
  std::uint32_t left_pixels = 0;  // the window's left edge, in pixels at x_res
  std::uint32_t top_lines = 0;    // the window's top edge, in lines at y_res
  bool invert = false;            // every byte of the line complemented
};

// Bytes of one line in this format (whole bytes; a binary line is padded with 0 bits).
std::size_t LineBytes(const LineFormat& format);

// The bytes of page line `page_line` (0 = the first line of the window) of `side` of
// sheet `sheet`. The tag names sheet line top_lines + page_line.
std::vector<std::uint8_t> ExpectedLine(const LineFormat& format, std::uint32_t sheet, Side side,
                                       std::uint32_t page_line);
// The same into `out`, which must hold LineBytes(format) bytes.
void RenderLine(const LineFormat& format, std::uint32_t sheet, Side side, std::uint32_t page_line,
                std::uint8_t* out);

// One line of the empty paper path behind the document (the background raster).
std::vector<std::uint8_t> BackgroundLine(const LineFormat& format, Side side);

// The tag at the start of every line: 48 cells of 2 pixels.
inline constexpr std::uint32_t kTagCells = 48;
inline constexpr std::uint32_t kTagCellPixels = 2;
inline constexpr std::uint32_t kTagPixels = kTagCells * kTagCellPixels;

struct LineTag {
  std::uint32_t sheet = 0;  // 16 bits
  Side side = Side::Front;
  std::uint32_t line = 0;   // line of the sheet at y_res, 24 bits
  bool operator==(const LineTag&) const = default;
};

// Reads the tag of a line in `format` (not inverted); nullopt when the bytes hold no
// valid tag (too short, or markers missing).
std::optional<LineTag> DecodeLineTag(const LineFormat& format, const std::uint8_t* line,
                                     std::size_t size);

}  // namespace pw::simscanner
