// Exact truncating a × b ÷ c for the 32-bit ratios of the scaling stages.
#pragma once

#include <cstdint>

namespace pw::engine::geometry {

// truncate(a × b ÷ c) without the intermediate product overflowing, for b and
// c that fit 32 bits (a line or pixel count times a ratio of two of them).
// c must not be 0.
constexpr std::uint64_t MulDiv(std::uint64_t a, std::uint32_t b, std::uint32_t c) {
  const std::uint64_t whole = a / c;
  const std::uint64_t rest = a % c;
  return whole * b + rest * b / c;
}

}  // namespace pw::engine::geometry
