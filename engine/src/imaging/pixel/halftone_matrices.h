// The built-in 8 × 8 threshold matrices of the halftone stage.
#pragma once

#include <cstdint>

namespace pw::engine {

using HalftoneMatrix = std::uint8_t[8][8];

inline constexpr unsigned kBuiltInHalftoneMatrices = 16;

// Built-in matrix `index`; an index of 16 or more selects matrix 0.
const HalftoneMatrix& BuiltInHalftoneMatrix(unsigned index);

}  // namespace pw::engine
