// ToneCurvePoint: brightness, contrast and gamma applied to one level.
#include <algorithm>
#include <cmath>

#include "lld/settings/scanner_settings_base.h"

namespace pw::lld {

std::int32_t ToneCurvePoint(std::uint8_t level, std::uint8_t brightness, std::uint8_t contrast,
                            double gamma) {
  double e = level / 255.0;
  const double b = (brightness - 128) / 128.0;
  const double c = (contrast - 128) / 128.0;
  e = b < 0 ? e * (1 + b) : e + (1 - e) * b;
  double f = e > 0.5 ? 1 - e : e;
  if (f < 0) f = 0;
  const double k = c < 0 ? c + 1 : 1 / (1 - c);
  const double g = std::pow(2 * f, k);
  const double h = e > 0.5 ? 1 - g / 2 : g / 2;
  const double point = std::pow(h, 1 / gamma) * 255;
  // Never an undefined conversion: a gamma that makes no number gives 0.
  if (!std::isfinite(point)) return 0;
  return static_cast<std::int32_t>(std::clamp(point, -2147483648.0, 2147483647.0));
}

}  // namespace pw::lld
