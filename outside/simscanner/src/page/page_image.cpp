// Renders the synthetic document lines and reads their tags back.
#include "simscanner/page_image.h"

#include <algorithm>
#include <cstring>

namespace pw::simscanner {

namespace {

struct Rgb {
  std::uint8_t r, g, b;
};

// Positions below are in 1/1200 inch from the sheet's top-left corner.
constexpr std::uint32_t kUnitsPerInch = 1200;
// 600 units is half an inch. The header begins at the same height.
constexpr std::uint32_t kMargin = 600;
constexpr std::uint32_t kHeaderTop = 600;
constexpr std::uint32_t kHeaderBottom = 1080;
// Each of the 16 header bits takes a 300-unit block with 240 units inked, so the header spans x
// 600 to 5400.
constexpr std::uint32_t kHeaderBlock = 300;
constexpr std::uint32_t kHeaderInk = 240;
constexpr std::uint32_t kTextTop = 1320;
// Text rows start at 1320 and repeat every 200 units, with ink only from 40 to 150 within a row.
constexpr std::uint32_t kRowPitch = 200;
constexpr std::uint32_t kInkTop = 40;     // within a row
constexpr std::uint32_t kInkBottom = 150;
constexpr std::uint32_t kWordGap = 90;
// Each row's right edge is cut back by row_hash % 1800, so it ends between 7201 and 9000.
constexpr std::uint32_t kTextRight = 9000;

constexpr Rgb kPaper{242, 240, 234};
constexpr Rgb kInk{20, 20, 28};
constexpr Rgb kBlueInk{20, 40, 160};
constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kBlack{0, 0, 0};

Rgb HeaderInk(Side side, bool bit) {
  // Front headers are blue and rear headers red, and a 1 bit is darker than a 0 bit, so the header
  // shows both the sheet number and the side.
  if (side == Side::Front) return bit ? Rgb{30, 60, 150} : Rgb{200, 210, 235};
  return bit ? Rgb{150, 40, 30} : Rgb{235, 205, 200};
}

// Odd multipliers and xor-shift steps spread the four inputs, so the same sheet, side, row and
// word always give the same layout.
std::uint32_t Mix(std::uint32_t sheet, Side side, std::uint32_t row, std::uint32_t word) {
  std::uint32_t h = sheet * 0x9E3779B1u ^ (static_cast<std::uint32_t>(side) + 1) * 0x85EBCA77u ^
                    row * 0xC2B2AE3Du ^ word * 0x27D4EB2Fu;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  h *= 0x297A2D39u;
  h ^= h >> 15;
  return h;
}

struct Span {
  std::uint64_t x0, x1;  // [x0, x1)
  Rgb colour;
};

// The ink of one document line at height y; everything else is paper.
std::vector<Span> InkSpans(std::uint32_t sheet, Side side, std::uint64_t y) {
  std::vector<Span> spans;
  if (y < kMargin) return spans;
  if (y >= kHeaderTop && y < kHeaderBottom) {
    for (std::uint32_t k = 0; k < 16; ++k) {
      // The header holds the sheet number's low 16 bits, most significant first. For sheet 5
      // (0b101), blocks 13 and 15 are the dark ones.
      const bool bit = ((sheet >> (15 - k)) & 1u) != 0;
      const std::uint64_t x0 = kMargin + k * kHeaderBlock;
      spans.push_back({x0, x0 + kHeaderInk, HeaderInk(side, bit)});
    }
    return spans;
  }
  if (y < kTextTop) return spans;
  // For example, y = 1560 gives 240 units past 1320: row 1, 40 units in, so it is inked. y = 1500
  // is row 0 at 180, past the ink, so it is blank.
  const std::uint64_t row64 = (y - kTextTop) / kRowPitch;
  const auto row = static_cast<std::uint32_t>(row64);
  const std::uint64_t within = (y - kTextTop) % kRowPitch;
  if (within < kInkTop || within >= kInkBottom) return spans;
  // The word argument 0xFFFF gives a per-row hash, apart from the per-word ones.
  const std::uint32_t row_hash = Mix(sheet, side, row, 0xFFFFu);
  // About one row in nine stays blank.
  if (row_hash % 9 == 0) return spans;  // a paragraph break
  const std::uint64_t right = kTextRight - row_hash % 1800;
  std::uint64_t x = kMargin;
  for (std::uint32_t word = 0; x < right; ++word) {
    const std::uint32_t h = Mix(sheet, side, row, word);
    // Words run from 120 to 719 units wide and are clipped at the row's right edge. Every fifth
    // word is blue.
    const std::uint64_t end = std::min<std::uint64_t>(x + 120 + h % 600, right);
    spans.push_back({x, end, word % 5 == 4 ? kBlueInk : kInk});
    x = end + kWordGap;
  }
  return spans;
}

std::uint64_t TagBits(std::uint32_t sheet, Side side, std::uint32_t line) {
  // The tag is 48 bits: the marker 10, 16 sheet bits, 2 side bits (01 front, 10 rear), 24 line
  // bits and the marker 0110. DecodeLineTag's shifts of 46, 30, 28 and 4 read the same layout
  // back.
  std::uint64_t bits = 0b10;
  bits = (bits << 16) | (sheet & 0xFFFFu);
  bits = (bits << 2) | (side == Side::Front ? 0b01u : 0b10u);
  bits = (bits << 24) | (line & 0xFFFFFFu);
  bits = (bits << 4) | 0b0110u;
  return bits;
}

std::uint8_t GrayOf(Rgb c) {
  // The weights sum to 256, so white maps to 255 and black to 0.
  return static_cast<std::uint8_t>((77u * c.r + 150u * c.g + 29u * c.b) >> 8);
}

// One run of equal pixels: [begin, end) in pixel indices of the line.
struct Run {
  std::uint32_t begin, end;
  Rgb colour;
};

// The first pixel whose position (left + px) × 1200 / x_res (rounded down) is at least x.
std::uint32_t FirstPixelAt(std::uint64_t x, const LineFormat& f, std::uint16_t xres) {
  // This rounds up. At 300 dpi, x = 600 gives (180000 + 1199) / 1200 = 150; left_pixels is then
  // subtracted and the result clamped to 0..pixels.
  const std::uint64_t absolute = (x * xres + kUnitsPerInch - 1) / kUnitsPerInch;
  if (absolute <= f.left_pixels) return 0;
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(absolute - f.left_pixels, f.pixels));
}

// The line as runs of one colour, in pixel order, covering every pixel.
void LineRuns(const LineFormat& f, std::uint32_t sheet, Side side, std::uint32_t page_line, std::vector<Run>& runs) {
  runs.clear();
  // Tag and ink use the line's position on the sheet, not in the window.
  const std::uint32_t sheet_line = f.top_lines + page_line;
  const std::uint64_t bits = TagBits(sheet, side, sheet_line);
  const std::uint32_t tag_end = std::min(kTagPixels, f.pixels);
  // Tag cells come first, black for 1 and white for 0, and are cut short at the line's end when
  // the line is narrower than the tag.
  for (std::uint32_t cell = 0; cell * kTagCellPixels < tag_end; ++cell) {
    const bool one = ((bits >> (kTagCells - 1 - cell)) & 1u) != 0;
    runs.push_back({cell * kTagCellPixels, std::min(tag_end, (cell + 1) * kTagCellPixels), one ? kBlack : kWhite});
  }
  // Resolutions are clamped to at least 1, so zero never divides.
  const std::uint16_t xres = std::max<std::uint16_t>(f.x_res, 1);
  const std::uint64_t y = static_cast<std::uint64_t>(sheet_line) * kUnitsPerInch / std::max<std::uint16_t>(f.y_res, 1);
  std::uint32_t at = tag_end;
  for (const Span& span : InkSpans(sheet, side, y)) {
    // A span never starts before `at`, so it cannot overwrite the tag or an earlier run. A span
    // that rounds to no pixel is skipped.
    const std::uint32_t begin = std::max(at, FirstPixelAt(span.x0, f, xres));
    const std::uint32_t end = FirstPixelAt(span.x1, f, xres);
    if (end <= begin) continue;
    if (begin > at) runs.push_back({at, begin, kPaper});
    runs.push_back({begin, end, span.colour});
    at = end;
  }
  // Paper fills whatever is left, so the runs cover every pixel exactly once.
  if (at < f.pixels) runs.push_back({at, f.pixels, kPaper});
}

void Fill(const LineFormat& f, const Run& run, std::uint8_t* out) {
  const Rgb c = run.colour;
  const std::uint8_t g = GrayOf(c);
  switch (f.kind) {
    case PixelKind::Binary:
      // Only dark pixels (gray below 128) set a bit, most significant first. Pack has zeroed the
      // line, so light pixels stay 0.
      if (g < 128) {
        for (std::uint32_t px = run.begin; px < run.end; ++px) out[px / 8] |= static_cast<std::uint8_t>(0x80u >> (px % 8));
      }
      break;
    case PixelKind::Gray8:
      std::memset(out + run.begin, g, run.end - run.begin);
      break;
    case PixelKind::Gray16:  // v × 257, little-endian: both bytes equal v
      std::memset(out + 2 * std::size_t{run.begin}, g, 2 * std::size_t{run.end - run.begin});
      break;
    case PixelKind::Rgb24:
      for (std::uint8_t* p = out + 3 * std::size_t{run.begin}; p < out + 3 * std::size_t{run.end}; p += 3) {
        p[0] = c.r;
        p[1] = c.g;
        p[2] = c.b;
      }
      break;
    case PixelKind::Rgb48:
      for (std::uint8_t* p = out + 6 * std::size_t{run.begin}; p < out + 6 * std::size_t{run.end}; p += 6) {
        p[0] = p[1] = c.r;
        p[2] = p[3] = c.g;
        p[4] = p[5] = c.b;
      }
      break;
  }
}

void Pack(const LineFormat& f, const std::vector<Run>& runs, std::uint8_t* out) {
  const std::size_t bytes = LineBytes(f);
  // Binary pixels are only OR-ed in, so the line is cleared first. Every other kind writes each
  // byte, because the runs cover the whole line.
  if (f.kind == PixelKind::Binary) std::memset(out, 0, bytes);
  for (const Run& run : runs) Fill(f, run, out);
  // Inversion flips every packed byte, tag cells included.
  if (f.invert) {
    for (std::size_t i = 0; i < bytes; ++i) out[i] = static_cast<std::uint8_t>(~out[i]);
  }
}

bool CellIsOne(const LineFormat& f, const std::uint8_t* line, std::uint32_t cell) {
  // Both pixels of a cell carry the same value; the first one decides.
  const std::uint32_t px = cell * kTagCellPixels;
  switch (f.kind) {
    case PixelKind::Binary: return (line[px / 8] & (0x80u >> (px % 8))) != 0;
    case PixelKind::Gray8: return line[px] < 128;
    // Gray16 reads the pixel's second byte, and Rgb24 and Rgb48 read the green channel (its second
    // byte for Rgb48). Fill writes both bytes of a channel equal.
    case PixelKind::Gray16: return line[2 * px + 1] < 128;
    case PixelKind::Rgb24: return line[3 * px + 1] < 128;
    case PixelKind::Rgb48: return line[6 * px + 3] < 128;
  }
  return false;
}

}  // namespace

std::size_t LineBytes(const LineFormat& format) {
  const std::size_t n = format.pixels;
  switch (format.kind) {
    // Binary rounds up to whole bytes: 10 pixels take 2.
    case PixelKind::Binary: return (n + 7) / 8;
    case PixelKind::Gray8: return n;
    case PixelKind::Gray16: return 2 * n;
    case PixelKind::Rgb24: return 3 * n;
    case PixelKind::Rgb48: return 6 * n;
  }
  return 0;
}

void RenderLine(const LineFormat& format, std::uint32_t sheet, Side side, std::uint32_t page_line,
                std::uint8_t* out) {
  // Each thread reuses one run vector, so its capacity carries from line to line.
  thread_local std::vector<Run> runs;
  LineRuns(format, sheet, side, page_line, runs);
  Pack(format, runs, out);
}

std::vector<std::uint8_t> ExpectedLine(const LineFormat& format, std::uint32_t sheet, Side side,
                                       std::uint32_t page_line) {
  std::vector<std::uint8_t> out(LineBytes(format));
  RenderLine(format, sheet, side, page_line, out.data());
  return out;
}

std::vector<std::uint8_t> BackgroundLine(const LineFormat& format, Side side) {
  // A dark paper path with a faint column texture, so that it is never mistaken for paper.
  std::vector<Run> runs;
  for (std::uint32_t px = 0; px < format.pixels; ++px) {
    // Front values run 56 to 63 and rear values 60 to 67, cycling every 8 pixels from the sheet's
    // left edge, and blue is 6 higher.
    const auto v = static_cast<std::uint8_t>(56 + ((format.left_pixels + px) % 8) + (side == Side::Rear ? 4 : 0));
    // One run per pixel, since each column differs from its neighbour.
    runs.push_back({px, px + 1, Rgb{v, v, static_cast<std::uint8_t>(v + 6)}});
  }
  std::vector<std::uint8_t> out(LineBytes(format));
  Pack(format, runs, out.data());
  return out;
}

std::optional<LineTag> DecodeLineTag(const LineFormat& format, const std::uint8_t* line,
                                     std::size_t size) {
  // Decoding needs the whole tag within the line and all of the line's bytes.
  if (format.pixels < kTagPixels || line == nullptr || size < LineBytes(format)) return std::nullopt;
  std::uint64_t bits = 0;
  for (std::uint32_t cell = 0; cell < kTagCells; ++cell) {
    bits = (bits << 1) | (CellIsOne(format, line, cell) ? 1u : 0u);
  }
  // Both markers must match, and side bits 00 or 11 are rejected, so a line without a tag gives
  // nullopt.
  if ((bits >> 46) != 0b10 || (bits & 0xF) != 0b0110) return std::nullopt;
  const auto side_bits = static_cast<std::uint32_t>((bits >> 28) & 0b11);
  if (side_bits != 0b01 && side_bits != 0b10) return std::nullopt;
  LineTag tag;
  tag.sheet = static_cast<std::uint32_t>((bits >> 30) & 0xFFFF);
  tag.side = side_bits == 0b01 ? Side::Front : Side::Rear;
  tag.line = static_cast<std::uint32_t>((bits >> 4) & 0xFFFFFF);
  return tag;
}

}  // namespace pw::simscanner
