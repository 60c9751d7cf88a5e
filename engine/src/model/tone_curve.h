// The tone curve that the model lays over a gamma table for one-channel scans.
#pragma once

#include <cstdint>

namespace pw::engine {

struct ToneCurve {
  double gamma;
  std::int32_t offset;
  std::int32_t high_input;  // inputs at or above it reach full level
};

// The table index the curve maps input `i` (0..255) to.
std::uint8_t ToneCurveIndex(const ToneCurve& curve, std::uint32_t i);

}  // namespace pw::engine
