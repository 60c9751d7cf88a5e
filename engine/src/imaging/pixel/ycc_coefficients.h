// Fixed-point YCC to RGB coefficients shared by the YCC stages.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace pw::engine {

// RGB from luma and centred chroma at scale 2000:
//   R = (2000 Y + cr_to_r cr) / 2000, G = (2000 Y + cr_to_g cr + cb_to_g cb) / 2000,
//   B = (2000 Y + cb_to_b cb) / 2000, every division truncating toward zero.
struct YccCoefficients {
  static constexpr std::int32_t kScale = 2000;
  std::int32_t cr_to_r = 0;
  std::int32_t cr_to_g = 0;
  std::int32_t cb_to_g = 0;
  std::int32_t cb_to_b = 0;
};

// The coefficients for the luma weights Kr, Kg, Kb.
YccCoefficients MakeYccCoefficients(double kr, double kg, double kb);

// floor(k / 2000). For a sum 2000 Y + k that is not negative, the truncating
// division above equals Y + ChromaOffset(k). For a negative sum both are at
// most 0, which every stage clamps to 0 anyway, so Y + ChromaOffset(k) gives
// the same byte while the chroma part is worked out once per pixel group.
inline std::int32_t ChromaOffset(std::int32_t k) {
  std::int32_t q = k / YccCoefficients::kScale;
  if (k % YccCoefficients::kScale != 0 && k < 0) --q;
  return q;
}

// Lookup tables for RGB from luma and chroma: the chroma offsets of red by Cr
// and of blue by Cb, held within ±384, and per channel the clamped (and, with
// gamma tables, gamma-corrected) byte for every luma plus offset. Offsets
// beyond ±384 would read the tables' clamped ends anyway, so bounding them
// changes no byte.
struct YccLookup {
  static constexpr std::int32_t kTableLow = -384;
  static constexpr std::int32_t kTableHigh = 639;
  static constexpr std::int32_t kOffsetBound = 384;
  static constexpr std::size_t kTableSize = kTableHigh - kTableLow + 1;

  YccCoefficients coefficients;
  std::array<std::array<std::uint8_t, kTableSize>, 3> channel{};
  std::array<std::int16_t, 256> red_offset{};
  std::array<std::int16_t, 256> blue_offset{};
  // Bounded chroma offsets of green by Cr (high byte) and Cb (low byte): one
  // look-up in place of two products and a division per pixel group.
  std::array<std::int16_t, 65536> green_offset{};

  // `gamma` is null, or three 256-byte tables (red, green, blue).
  void Build(const YccCoefficients& c, const std::uint8_t (*gamma)[256]);

  static std::int16_t BoundedOffset(std::int32_t k);
  std::int32_t GreenOffset(std::uint8_t cr, std::uint8_t cb) const {
    return green_offset[(std::size_t{cr} << 8) | cb];
  }
  // `value` is luma plus a bounded offset, always within the table.
  std::uint8_t Lookup(std::size_t c, std::int32_t value) const {
    return channel[c][static_cast<std::size_t>(value - kTableLow)];
  }
};

}  // namespace pw::engine
