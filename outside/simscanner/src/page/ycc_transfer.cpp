// Encoding pairs of RGB lines into the device's YCC transfer forms.
#include "simscanner/ycc_transfer.h"

#include <algorithm>
#include <cmath>

namespace pw::simscanner {

namespace {

// The BT.601 luma weights; they sum to 1, so a grey pixel gets a Y equal to its own level.
constexpr double kKr = 0.299, kKg = 0.587, kKb = 0.114;

struct Ycc {
  double y, cb, cr;
};

Ycc ToYcc(const std::uint8_t* rgb) {
  const double y = kKr * rgb[0] + kKg * rgb[1] + kKb * rgb[2];
  // Cb is (B - Y) / 1.772 and Cr is (R - Y) / 1.402, each within about ±127.5. For pure red (255,
  // 0, 0), Y is 76.245, Cr is 127.5 and Cb is about -43.0.
  return {y, (rgb[2] - y) / (2.0 - 2.0 * kKb), (rgb[0] - y) / (2.0 - 2.0 * kKr)};
}

// lround rounds halves away from zero before clamping. Red's Cr of 128 + 127.5 = 255.5 becomes
// 256, then 255.
std::uint8_t Byte(double v) { return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L)); }
std::uint8_t Luma(const std::uint8_t* rgb) { return Byte(ToYcc(rgb).y); }

// The colour differences of `count` pixels, averaged, as bytes around 128.
void SharedChroma(const std::uint8_t* const* pixels, int count, std::uint8_t& cb, std::uint8_t& cr) {
  double sum_cb = 0, sum_cr = 0;
  for (int i = 0; i < count; ++i) {
    const Ycc c = ToYcc(pixels[i]);
    sum_cb += c.cb;
    sum_cr += c.cr;
  }
  // count must be positive; the callers pass 2 or 4.
  cb = Byte(128.0 + sum_cb / count);
  cr = Byte(128.0 + sum_cr / count);
}

}  // namespace

std::size_t YccPairBytes(YccTransfer form, std::uint32_t pixels) {
  switch (form) {
    // R2 packs each 2x2 block of the line pair into 6 bytes (4 lumas, 1 Cr, 1 Cb), which is 3
    // bytes per pixel: 100 pixels take 300 bytes.
    case YccTransfer::R2: return 3 * std::size_t{pixels};
    case YccTransfer::Bolt422: return 4 * std::size_t{pixels};
    case YccTransfer::None: break;
  }
  // Raw RGB of both lines, 3 bytes per pixel per line; None and any other value end here.
  return 6 * std::size_t{pixels};
}

void EncodeYccPair(YccTransfer form, const std::uint8_t* line0, const std::uint8_t* line1, std::uint32_t pixels,
                   std::uint8_t* out) {
  if (form == YccTransfer::Bolt422) {
    for (std::uint32_t x = 0; x < pixels; ++x) {
      const std::uint8_t* column[2] = {line0 + 3 * x, line1 + 3 * x};
      out[x] = Luma(column[0]);
      out[pixels + x] = Luma(column[1]);
      // The pixels of a column share one Cb and one Cr, written into the third and fourth planes.
      SharedChroma(column, 2, out[2 * std::size_t{pixels} + x], out[3 * std::size_t{pixels} + x]);
    }
    return;
  }
  if (form == YccTransfer::R2) {
    // Written as x + 1 < pixels so that a pixels of 0 cannot wrap around. With an odd count, the
    // last column forms no block.
    for (std::uint32_t x = 0; x + 1 < pixels; x += 2) {
      // The block order is top-left, bottom-left, top-right, bottom-right, which becomes the order
      // of the four luma bytes.
      const std::uint8_t* block[4] = {line0 + 3 * x, line1 + 3 * x, line0 + 3 * (x + 1), line1 + 3 * (x + 1)};
      // Each two-column block takes 6 bytes, so the block at x = 4 starts at out + 12.
      std::uint8_t* group = out + 3 * std::size_t{x};
      for (int i = 0; i < 4; ++i) group[i] = Luma(block[i]);
      // Cr goes to byte 4 and Cb to byte 5, the reverse of SharedChroma's argument order.
      SharedChroma(block, 4, group[5], group[4]);
    }
    return;
  }
  std::copy(line0, line0 + 3 * std::size_t{pixels}, out);
  std::copy(line1, line1 + 3 * std::size_t{pixels}, out + 3 * std::size_t{pixels});
}

}  // namespace pw::simscanner
