// Reads the SET WINDOW descriptor and refuses what the device cannot scan.
#include "device/scan_window.h"

#include "device/big_endian.h"
#include "device/inquiry.h"

namespace pw::simscanner {

namespace {

constexpr std::size_t kHeader = 8;
constexpr std::size_t kMinDescriptor = 64;  // up to the flag byte 63
constexpr std::uint32_t kAreaWidth1200 = kScanAreaWidth * 4u;

struct KindChoice {
  PixelKind kind;
  std::uint32_t bits_per_pixel;
  bool jpeg = false;
  YccTransfer ycc = YccTransfer::None;
};

// Compression byte 32: 1 is R2 YCC, 2 and 3 are JPEG, 4 with detail 1 (byte
// 33) is Bolt YCC 4:2:2. The YCC forms carry colour of 8 bits per channel.
constexpr std::uint8_t kR2Ycc = 1;
constexpr std::uint8_t kJpeg = 2;
constexpr std::uint8_t kJpegOtherTables = 3;
constexpr std::uint8_t kBoltYcc = 4;

// Image composition (byte 25) and bits (byte 26) to a pixel format. Composition 0
// with 24 or 48 bits is what the host sends for its first colour mode.
std::optional<KindChoice> ChooseKind(std::uint8_t composition, std::uint8_t bits, std::uint8_t compression,
                                     std::uint8_t detail) {
  if (compression == kR2Ycc || compression == kBoltYcc) {
    if (composition != 5 || bits != 8) return std::nullopt;
    if (compression == kR2Ycc && detail == 0) return KindChoice{PixelKind::Rgb24, 24, false, YccTransfer::R2};
    if (compression == kBoltYcc && detail == 1) return KindChoice{PixelKind::Rgb24, 24, false, YccTransfer::Bolt422};
    return std::nullopt;
  }
  if (compression == kJpeg || compression == kJpegOtherTables) {
    // 8 bits per channel: colour (composition 5) or grey (composition 2).
    if (bits != 8) return std::nullopt;
    if (composition == 5) return KindChoice{PixelKind::Rgb24, 24, true};
    if (composition == 2) return KindChoice{PixelKind::Gray8, 8, true};
    return std::nullopt;
  }
  if (compression != 0) return std::nullopt;
  switch (composition) {
    case 0:
    case 1:
      if (bits == 1) return KindChoice{PixelKind::Binary, 1};
      if (composition == 0 && bits == 24) return KindChoice{PixelKind::Rgb24, 24};
      if (composition == 0 && bits == 48) return KindChoice{PixelKind::Rgb48, 48};
      return std::nullopt;
    case 2:
      if (bits == 8) return KindChoice{PixelKind::Gray8, 8};
      if (bits == 16) return KindChoice{PixelKind::Gray16, 16};
      return std::nullopt;
    case 5:
      if (bits == 8) return KindChoice{PixelKind::Rgb24, 24};
      if (bits == 16) return KindChoice{PixelKind::Rgb48, 48};
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

WindowResult Refuse(Condition c) { return WindowResult{std::nullopt, c}; }

}  // namespace

WindowResult ParseWindow(const std::uint8_t* data, std::size_t size) {
  if (size < kHeader) return Refuse(conditions::kLengthError);
  const std::size_t length = Be16(data + 6);
  if (length < kMinDescriptor || kHeader + length > size) return Refuse(conditions::kLengthError);
  const std::uint8_t* d = data + kHeader;

  ScanWindow w;
  LineFormat& f = w.format;
  f.x_res = Be16(d + 2);
  f.y_res = Be16(d + 4);
  if (f.x_res < 50 || f.x_res > 600 || f.y_res < 50 || f.y_res > 600) return Refuse(conditions::kInvalidField);
  const std::uint32_t left = Be32(d + 6);
  const std::uint32_t top = Be32(d + 10);
  const std::uint32_t width = Be32(d + 14);
  if (left > kAreaWidth1200 || width > kAreaWidth1200 - left) return Refuse(conditions::kInvalidField);

  const auto kind = ChooseKind(d[25], d[26], d[32], d[33]);
  if (!kind) return Refuse(conditions::kInvalidField);
  f.kind = kind->kind;
  w.jpeg = kind->jpeg;
  f.invert = (d[29] & 0x80) != 0;
  w.line_bytes = Be16(d + 45) | (static_cast<std::uint32_t>(d[59]) << 16);
  const std::uint64_t bits = static_cast<std::uint64_t>(w.line_bytes) * 8;
  if (w.line_bytes == 0 || bits % kind->bits_per_pixel != 0) return Refuse(conditions::kInvalidField);
  f.pixels = static_cast<std::uint32_t>(bits / kind->bits_per_pixel);
  const std::uint64_t max_pixels = static_cast<std::uint64_t>(kAreaWidth1200) * f.x_res / 1200 + 8;
  if (f.pixels > max_pixels) return Refuse(conditions::kInvalidField);
  f.left_pixels = static_cast<std::uint32_t>(static_cast<std::uint64_t>(left) * f.x_res / 1200);
  f.top_lines = static_cast<std::uint32_t>(static_cast<std::uint64_t>(top) * f.y_res / 1200);
  if (kind->ycc != YccTransfer::None) {
    // The line size the host gives is that of the RGB lines; the pairs going
    // out are smaller. R2 groups cover two columns.
    if (kind->ycc == YccTransfer::R2 && f.pixels % 2 != 0) return Refuse(conditions::kInvalidField);
    w.ycc = kind->ycc;
    w.line_bytes = static_cast<std::uint32_t>(YccPairBytes(kind->ycc, f.pixels) / 2);
  }

  w.feeder = (d[42] & 0x80) != 0;
  w.background_only = (d[63] & 0x40) != 0;
  if ((d[57] & 0x10) != 0) {
    w.sides = SideLayout::Duplex;
  } else if ((d[57] & 0x08) != 0) {
    w.sides = SideLayout::RearOnly;
  } else {
    w.sides = SideLayout::FrontOnly;
  }
  if (w.sides != SideLayout::FrontOnly && !w.feeder) return Refuse(conditions::kInvalidField);
  w.background_lines = d[61];

  const std::uint32_t lines = Be16(d + 47) | (static_cast<std::uint32_t>(d[60]) << 16);
  if (lines == 0) return Refuse(conditions::kInvalidField);
  if (lines == kUnknownLines || lines == kUnknownLines - 1) {
    w.lines_per_side = kUnknownLines;
  } else if (w.sides == SideLayout::Duplex) {
    // The duplex line count covers both sides.
    if (lines % 2 != 0) return Refuse(conditions::kInvalidField);
    w.lines_per_side = lines / 2;
  } else {
    w.lines_per_side = lines;
  }
  return WindowResult{w, {}};
}

}  // namespace pw::simscanner
