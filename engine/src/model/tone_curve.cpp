// The tone curve: a linear stretch up to the high input, an offset, then a gamma.
#include "model/tone_curve.h"

#include <algorithm>
#include <cmath>

namespace pw::engine {

std::uint8_t ToneCurveIndex(const ToneCurve& curve, std::uint32_t i) {
  std::int32_t level = 255;
  if (curve.high_input > 0 && static_cast<std::int32_t>(i) < curve.high_input) {
    level = static_cast<std::int32_t>(255 * i / static_cast<std::uint32_t>(curve.high_input));
  }
  level = std::clamp(level + curve.offset, 0, 255);
  const double shaped = 255.0 * std::pow(level / 255.0, 1.0 / curve.gamma);
  return static_cast<std::uint8_t>(std::clamp<long>(std::lround(shaped), 0, 255));
}

}  // namespace pw::engine
