// PNG's "Sub" row filter, sixteen bytes at a time.
#include "png_filter.h"

#include <cstring>

namespace pw::scan {

namespace {

// Sixteen bytes that subtract lane by lane (one SSE2 instruction on x86-64),
// whatever the compiler's vectoriser decides at the build's optimisation level.
using Bytes16 = std::uint8_t __attribute__((vector_size(16)));

}  // namespace

void FilterSub(const std::uint8_t* row, std::uint8_t* out, std::size_t bytes, std::size_t bytes_per_pixel) {
  const std::size_t first = bytes_per_pixel < bytes ? bytes_per_pixel : bytes;
  std::memcpy(out, row, first);
  std::size_t i = first;
  // Each byte's left neighbour lies bytes_per_pixel back in the same row, so
  // a block and the block that far back are subtracted whole.
  for (; i + sizeof(Bytes16) <= bytes; i += sizeof(Bytes16)) {
    Bytes16 now;
    Bytes16 left;
    std::memcpy(&now, row + i, sizeof now);
    std::memcpy(&left, row + i - bytes_per_pixel, sizeof left);
    now -= left;
    std::memcpy(out + i, &now, sizeof now);
  }
  for (; i < bytes; ++i) out[i] = static_cast<std::uint8_t>(row[i] - row[i - bytes_per_pixel]);
}

}  // namespace pw::scan
