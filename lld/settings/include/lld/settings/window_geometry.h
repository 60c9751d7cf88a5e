// What the window geometry is computed from: one source's frame and limits.
#pragma once

#include <cstdint>

namespace pw::lld {

// Lengths in 1/1000 inch, resolutions in dots per inch. The geometry runs in
// 64 bits, so that no sum of frame values wraps.
struct WindowGeometryInput {
  std::int64_t top = 0;
  std::int64_t left = 0;
  std::int64_t width = 0;
  std::int64_t length = 0;
  std::int64_t xres = 0;
  std::int64_t yres = 0;
  std::int64_t limitsWidth = 0;
  bool flatbed = false;
  bool centre = false;
};

// Whether a value fits an unsigned field of `bits` bits.
constexpr bool FitsUnsigned(std::int64_t value, int bits) {
  return value >= 0 && value < (std::int64_t{1} << bits);
}

}  // namespace pw::lld
