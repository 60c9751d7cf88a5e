// Fixed-point YCC coefficients from the luma weights.
#include "imaging/pixel/ycc_coefficients.h"

#include <algorithm>

#include "imaging/pixel/pixel_math.h"

namespace pw::engine {

namespace {

// Real weights give coefficients within ±4000 (±2000 × 2 × (1 − K)); bounding
// absurd ones keeps 2000 × 255 + 2 × bound × 128 inside int32 arithmetic.
constexpr std::int32_t kCoefficientBound = 4000000;

std::int32_t Coefficient(double value) {
  return std::clamp(TruncateToInt32(AsDouble(value * YccCoefficients::kScale)), -kCoefficientBound,
                    kCoefficientBound);
}

// -2 × (K − K²) / Kg, each step in doubles.
double GreenPart(double k, double kg) {
  // Each step is stored as a double, so the 32-bit x87 build rounds the same way as native
  // doubles.
  const double square = AsDouble(k * k);
  const double difference = AsDouble(k - square);
  return AsDouble(AsDouble(-2 * difference) / kg);
}

}  // namespace

// Red depends only on Cr and blue only on Cb, while green takes a part of each.
YccCoefficients MakeYccCoefficients(double kr, double kg, double kb) {
  YccCoefficients c;
  c.cr_to_r = Coefficient(AsDouble(2 - AsDouble(2 * kr)));
  c.cr_to_g = Coefficient(GreenPart(kr, kg));
  c.cb_to_g = Coefficient(GreenPart(kb, kg));
  c.cb_to_b = Coefficient(AsDouble(2 - AsDouble(2 * kb)));
  return c;
}

// Floors the division by 2000, then bounds the result to ±384. For example, k = −3000 gives −3000
// / 2000 = −1 with a nonzero remainder, so the result becomes −2.
std::int16_t YccLookup::BoundedOffset(std::int32_t k) {
  return static_cast<std::int16_t>(std::clamp(ChromaOffset(k), -kOffsetBound, kOffsetBound));
}

void YccLookup::Build(const YccCoefficients& c, const std::uint8_t (*gamma)[256]) {
  coefficients = c;
  for (std::size_t ch = 0; ch < 3; ++ch) {
    for (std::size_t i = 0; i < kTableSize; ++i) {
      // Slot i stands for luma plus offset i − 384, clamped to a byte. Slot 0 (−384) gives 0, and
      // slot 1023 (639) gives 255.
      const auto value = static_cast<std::uint8_t>(std::clamp<std::int32_t>(
          static_cast<std::int32_t>(i) + kTableLow, 0, 255));
      channel[ch][i] = gamma != nullptr ? gamma[ch][value] : value;
    }
  }
  for (std::int32_t v = 0; v < 256; ++v) {
    // Subtracting 128 centres the chroma. A bounded coefficient times 128 is at most 512,000,000,
    // which stays inside int32.
    red_offset[static_cast<std::size_t>(v)] = BoundedOffset(c.cr_to_r * (v - 128));
    blue_offset[static_cast<std::size_t>(v)] = BoundedOffset(c.cb_to_b * (v - 128));
  }
  for (std::int32_t cr = 0; cr < 256; ++cr) {
    for (std::int32_t cb = 0; cb < 256; ++cb) {
      // The index matches GreenOffset. The two products together stay within ±1,024,000,000.
      green_offset[static_cast<std::size_t>((cr << 8) | cb)] =
          BoundedOffset(c.cr_to_g * (cr - 128) + c.cb_to_g * (cb - 128));
    }
  }
}

}  // namespace pw::engine
