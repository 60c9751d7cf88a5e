// The trimmed mean of one calibration column.
#include <utility>

#include "calibration/calibration.h"

namespace pw::engine {

std::uint16_t TrimmedMean(std::uint16_t* values, std::uint32_t count) {
  // A column never has more than 255 samples; the count is taken as 8 bits.
  const std::uint32_t n = count & 0xFF;
  const std::uint32_t m = n == 0 ? 0 : n - 1;
  const std::uint32_t cut = m / 3;
  const std::uint32_t low = cut / 2;
  if (cut >= n) return 0;
  // The cut values come only from the first n - 1 samples: the last one always
  // enters the mean. Two partial selection passes put the lowest `low` values in
  // front, then the highest of the rest after them.
  for (std::uint32_t i = 0; i < low; ++i) {
    for (std::uint32_t j = i + 1; j < m; ++j) {
      if (values[i] > values[j]) std::swap(values[i], values[j]);
    }
  }
  for (std::uint32_t i = low; i < cut; ++i) {
    for (std::uint32_t j = i + 1; j < m; ++j) {
      if (values[i] < values[j]) std::swap(values[i], values[j]);
    }
  }
  std::uint32_t sum = 0;
  for (std::uint32_t i = cut; i < n; ++i) sum += values[i];
  return static_cast<std::uint16_t>(sum / (n - cut));
}

}  // namespace pw::engine
