// The two-dimensional convolution filter export as callers bind it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/export.h"

namespace pw5150 {

// Coefficients of one filter, each -7..7 (stored as 4-bit sign and magnitude).
inline constexpr std::size_t kConvolutionCoefficients = 24;

// enable 0 clears the filter, 1 sets it from 24 signed coefficients; the next scan sends it.
using Send2DConvolutionFilterFn = int(PW_STDCALL*)(std::uint8_t enable, const std::int8_t* coefficients);

}  // namespace pw5150
