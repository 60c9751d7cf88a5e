// Fixed-point YCC to RGB coefficients shared by the YCC stages.
#pragma once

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

}  // namespace pw::engine
