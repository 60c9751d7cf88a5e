// Number helpers the pixel stages share: truncation and clamping.
#pragma once

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>

namespace pw::engine {

// Rounds an intermediate result to a double. The 32-bit build computes on the
// x87 unit with 64-bit mantissas, where 0.587 × 10000 is 5869.99… instead of
// the double 5870; storing each step makes every width compute in doubles,
// as the weights and coefficients are defined. Free where doubles are native.
inline double AsDouble(double value) {
#if FLT_EVAL_METHOD != 0
  volatile double stored = value;
  return stored;
#else
  return value;
#endif
}

// Truncation toward zero, saturating at the int32 range; NaN gives 0, so a
// weight from a division by zero never becomes undefined behaviour.
inline std::int32_t TruncateToInt32(double value) {
  if (std::isnan(value)) return 0;
  if (value >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
  if (value <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(value);
}

inline std::uint8_t ClampToByte(std::int32_t value) {
  return static_cast<std::uint8_t>(value < 0 ? 0 : (value > 255 ? 255 : value));
}

}  // namespace pw::engine
