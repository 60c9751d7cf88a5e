// The two-dimensional convolution filter as the next scan sends it.
#pragma once

#include <array>
#include <cstdint>

#include "scan/feature_state.h"

namespace pw::engine {

// Byte 0 = 1, then the 24 coefficients as 4-bit sign and magnitude, two per byte,
// the first of a pair in the high nibble.
std::array<std::uint8_t, kConvolutionFilterSize> PackConvolutionFilter(const std::int8_t* coefficients);

}  // namespace pw::engine
