// Greatest common divisor and least common multiple of block and alignment sizes.
#include "calibration/calibration.h"

namespace pw::engine {

std::uint32_t GreatestCommonDivisor(std::uint32_t a, std::uint32_t b) {
  while (b != 0) {
    const std::uint32_t rest = a % b;
    a = b;
    b = rest;
  }
  return a;
}

std::uint32_t LeastCommonMultiple(std::uint32_t a, std::uint32_t b) {
  const std::uint32_t divisor = GreatestCommonDivisor(a, b);
  // Both sizes 0: there is no multiple to speak of, and no divisor to divide by.
  if (divisor == 0) return 0;
  return b * (a / divisor);
}

}  // namespace pw::engine
