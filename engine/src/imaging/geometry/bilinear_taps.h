// Two-tap linear interpolation positions and weights along one axis.
#pragma once

#include <cstdint>

namespace pw::engine::geometry {

// Weights are integers scaled by 2^23 unless the stage runs in floating point.
inline constexpr std::uint32_t kWeightShift = 23;
inline constexpr std::uint32_t kWeightOne = 1u << kWeightShift;

// Output sample k sits at source position (k × step_numerator − phase) ÷
// step_denominator, all in whole units of 1 ÷ step_denominator, so that
// positions stay exact however long the page and however it is split.
struct BilinearTap {
  std::int64_t index;       // tap 0; tap 1 is index + 1
  std::uint32_t weight1;    // of tap 1, scaled by 2^23; tap 0 has 2^23 − weight1
  float float_weight0;
  float float_weight1;
};

// step_denominator must not be 0.
inline BilinearTap TapAt(std::int64_t position_numerator, std::uint32_t step_denominator) {
  const std::int64_t d = step_denominator;
  std::int64_t index = position_numerator / d;
  std::int64_t rest = position_numerator % d;
  if (rest < 0) {  // floor for positions left of the block start
    rest += d;
    --index;
  }
  BilinearTap tap{};
  tap.index = index;
  // Tap 0 takes what tap 1 leaves, so the weights always sum to one and a
  // flat field stays flat.
  tap.weight1 = static_cast<std::uint32_t>((static_cast<std::uint64_t>(rest) << kWeightShift) / d);
  const double fraction = static_cast<double>(rest) / static_cast<double>(d);
  tap.float_weight1 = static_cast<float>(fraction);
  tap.float_weight0 = static_cast<float>(1.0 - fraction);
  return tap;
}

}  // namespace pw::engine::geometry
