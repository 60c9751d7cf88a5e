// Background padding laid out per scan mode and depth.
#include "reader/padding_fill.h"

#include <cstring>

namespace pw::engine {

namespace {

// The repeated group for a mode and depth; 16-bit samples are in host (little-endian) order.
std::size_t MakeGroup(const std::array<std::uint8_t, 3>& v, std::uint8_t mode, std::uint8_t bits,
                      std::uint8_t (&group)[6]) {
  if (mode == 2 && bits == 16) {
    group[0] = v[0];
    group[1] = 0;
    return 2;
  }
  if ((mode == 3 || mode == 4) && bits == 24) {
    std::memcpy(group, v.data(), 3);
    return 3;
  }
  if ((mode == 3 || mode == 4) && bits == 48) {
    for (int i = 0; i < 3; ++i) {
      group[2 * i] = v[i];
      group[2 * i + 1] = 0;
    }
    return 6;
  }
  if (mode == 6) {
    // Four luma samples, then the two chroma samples they share.
    group[0] = group[1] = group[2] = group[3] = v[0];
    group[4] = v[1];
    group[5] = v[2];
    return 6;
  }
  group[0] = v[0];
  return 1;
}

}  // namespace

std::size_t FillBackgroundPadding(std::uint8_t* buffer, std::size_t size, const std::array<std::uint8_t, 3>& value,
                                  std::uint8_t scan_mode, std::uint8_t bit_per_pixel) {
  if (buffer == nullptr) return 0;
  std::uint8_t group[6] = {};
  const std::size_t length = MakeGroup(value, scan_mode, bit_per_pixel, group);
  if (length == 1) {
    std::memset(buffer, group[0], size);
    return size;
  }
  const std::size_t whole = size - size % length;
  for (std::size_t at = 0; at < whole; at += length) std::memcpy(buffer + at, group, length);
  return whole;
}

}  // namespace pw::engine
