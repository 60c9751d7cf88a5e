// WindowTables: the gamma tables and colour matrix that go with one window description.
#pragma once

#include <cstdint>

namespace pw::lld {

inline constexpr int kGammaTablesPerSide = 5;
inline constexpr int kGammaTableBytes = 512;

struct WindowTables {
  // [side: 0 front, 1 back][table: 0 red, 1 green, 2 blue, 3 and 4 unused][entry]
  // One-byte entries fill the first 256 bytes of a table.
  std::uint8_t gamma[2][kGammaTablesPerSide][kGammaTableBytes];
  std::uint16_t matrix[9];  // 3 x 3, row by row
};

static_assert(sizeof(WindowTables::gamma) == 5120);

}  // namespace pw::lld
