// The fill after a page end: the side's background padding value laid out as the scan's pixels.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace pw::engine {

// Fills `size` bytes with whole groups of `value` in the layout of the scan
// mode and depth; a tail shorter than a group keeps its bytes. Returns the
// bytes written.
std::size_t FillBackgroundPadding(std::uint8_t* buffer, std::size_t size, const std::array<std::uint8_t, 3>& value,
                                  std::uint8_t scan_mode, std::uint8_t bit_per_pixel);

}  // namespace pw::engine
