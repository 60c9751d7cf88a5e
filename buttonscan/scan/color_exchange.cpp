// The in-place red-blue exchange of colour lines.
#include "color_exchange.h"

#include <utility>

namespace pw::qppw5150 {

void ExchangeRedBlue(std::uint8_t* data, std::uint32_t lines, std::uint32_t width_bytes, bool wide) {
  const std::uint32_t group = wide ? 6 : 3;
  // Only whole pixels are swapped: 100 bytes of 24-bit pixels give 33 groups, leaving the last
  // byte alone.
  const std::uint32_t groups = width_bytes / group;
  for (std::uint32_t line = 0; line < lines; ++line) {
    std::uint8_t* p = data + static_cast<std::size_t>(line) * width_bytes;
    if (wide) {
      for (std::uint32_t g = 0; g < groups; ++g, p += 6) {
        // Bytes 0–1 and 4–5 are whole 16-bit samples, so swapping byte pairs keeps each sample's
        // byte order.
        std::swap(p[0], p[4]);
        std::swap(p[1], p[5]);
      }
    } else {
      for (std::uint32_t g = 0; g < groups; ++g, p += 3) std::swap(p[0], p[2]);
    }
  }
}

}  // namespace pw::qppw5150
