// The two-dimensional convolution filter export as callers bind it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pw5150/calling_convention.h"

namespace pw5150 {

// Coefficients of one filter, each -7..7 (stored as 4-bit sign and magnitude).
inline constexpr std::size_t kConvolutionCoefficients = 24;

}  // namespace pw5150

// enable 0 clears the filter, 1 sets it from 24 signed coefficients; the next scan sends it.
PW5150_API int PW5150_CALL Send2DConvolutionFilter(std::uint8_t enable, const std::int8_t* coefficients);

namespace pw5150 {

using Send2DConvolutionFilterFn = decltype(&::Send2DConvolutionFilter);

}  // namespace pw5150
