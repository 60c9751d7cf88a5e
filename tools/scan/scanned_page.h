// One side of one sheet as the engine delivered it: whole lines of grey or RGB pixels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace pw::scan {

enum class PageSide : std::uint8_t { Front, Rear };

inline const char* SideName(PageSide side) { return side == PageSide::Front ? "front" : "rear"; }

struct ScannedPage {
  std::uint32_t sheet = 0;  // from 1, in feeding order
  PageSide side = PageSide::Front;
  std::uint32_t width = 0;  // pixels per line
  std::uint32_t height = 0; // lines
  std::uint32_t bytes_per_pixel = 0;  // 1 grey, 3 RGB
  std::uint16_t x_dpi = 0;  // resolution across and along the page; 0: unknown
  std::uint16_t y_dpi = 0;
  std::unique_ptr<std::uint8_t[]> pixels;  // height lines of width x bytes_per_pixel bytes
  // Nonzero for a page the scanner compressed: `pixels` then holds this many
  // bytes of one JPEG image as the engine handed them, and `height` is the window's.
  std::uint64_t jpeg_bytes = 0;

  std::size_t LineBytes() const { return static_cast<std::size_t>(width) * bytes_per_pixel; }
  const std::uint8_t* Line(std::uint32_t y) const { return pixels.get() + LineBytes() * y; }
};

}  // namespace pw::scan
