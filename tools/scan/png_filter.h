// PNG's "Sub" row filter: each byte less the same channel of the pixel to its left.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pw::scan {

// Writes the filtered `bytes` of `row` to `out` (the filter-type byte is the
// caller's). The first pixel's `bytes_per_pixel` bytes have no left neighbour
// and stand as they are. `out` and `row` do not overlap.
void FilterSub(const std::uint8_t* row, std::uint8_t* out, std::size_t bytes, std::size_t bytes_per_pixel);

}  // namespace pw::scan
