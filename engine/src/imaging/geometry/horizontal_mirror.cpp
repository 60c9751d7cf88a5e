// Stage 33 "Horizontal Mirror": the pixels of every line in reverse order.
#include "horizontal_mirror.h"

#include <cstring>

#include "block_lines.h"

namespace pw::engine::geometry {

StageFault HorizontalMirror::Process(const std::uint8_t* input, std::size_t size, OutputSink& sink,
                                     std::size_t& produced) const {
  produced = 0;
  const std::uint64_t pixel = block_.dwBytePerPixel;
  // Bytes per line are the pixel count times the bytes per pixel; a product that does not fit is
  // reported as an allocation fault.
  const auto line = OutputBytes(block_.dwPixelPerLine, pixel);
  if (!line) return kAllocationFault;
  const std::uint64_t n = WholeLines(size, *line);
  const auto out_size = OutputBytes(n, *line);
  if (!out_size) return kAllocationFault;
  std::uint8_t* out = sink.Reserve(*out_size);
  if (out == nullptr) return kAllocationFault;
  const std::size_t z = static_cast<std::size_t>(pixel);
  for (std::uint64_t i = 0; i < n; ++i) {
    const std::uint8_t* source = input + i * *line;
    // from starts one past the line's end and steps back one pixel at a time, so the pixels come
    // out in reverse while the bytes inside each pixel keep their order: with 3-byte pixels, ABC
    // DEF becomes DEF ABC.
    const std::uint8_t* from = source + *line;
    // One- and three-byte pixels get their own loops; any other width copies each pixel with
    // memcpy.
    if (z == 1) {
      for (std::size_t j = 0; j < *line; ++j) out[j] = *--from;
    } else if (z == 3) {
      for (std::size_t j = 0; j < *line; j += 3) {
        from -= 3;
        out[j] = from[0];
        out[j + 1] = from[1];
        out[j + 2] = from[2];
      }
    } else {
      for (std::size_t j = 0; j < *line; j += z) {
        from -= z;
        std::memcpy(out + j, from, z);
      }
    }
    out += *line;
  }
  produced = *out_size;
  return kNoFault;
}

}  // namespace pw::engine::geometry
