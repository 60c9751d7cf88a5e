// The built-in paper sizes.
#include "state/paper_table.h"

#include <algorithm>

namespace pw::isis {

// Sizes are in 1/300 inch. For example, A4 at 210 mm is 210 / 25.4 × 300 ≈ 2480, and 297 mm gives
// 3508. Portrait and landscape forms are separate rows, with width and length swapped.
PaperTable BuiltInPaperTable() {
  struct Size { const char* name; std::uint32_t width, length; };
  // Row 11, "Scanner Maximum", starts at 0 by 0 because it has no fixed size. Its row index is
  // kMaximumPaperRow.
  static constexpr Size kSizes[kPaperRows] = {
      {"Card - 4 x 2.5 in", 1200, 750},     {"Photo - 5 x 3.5 in", 1500, 1050},
      {"Photo - 3.5 x 5 in", 1050, 1500},   {"Photo - 6 x 4 in", 1800, 1200},
      {"Photo - 4 x 6 in", 1200, 1800},     {"B5 - 182 x 257 mm", 2150, 3035},
      {"A5 - 148 x 210 mm", 1748, 2480},    {"A4 - 210 x 297 mm", 2480, 3508},
      {"A3 - 297 x 420 mm", 3508, 4960},    {"Letter - 8.5 x 11 in", 2550, 3300},
      {"Legal - 8.5 x 14 in", 2550, 4200},  {"Scanner Maximum", 0, 0},
      {"B5 - 257 x 182 mm", 3035, 2150},    {"A5 - 210 x 148 mm", 2480, 1748},
      {"A4 - 297 x 210 mm", 3508, 2480},    {"Letter - 11 x 8.5 in", 3300, 2550},
      {"B4 - 257 x 364 mm", 3035, 4299},    {"B3 - 364 x 515 mm", 4299, 6083},
      {"B4 - 364 x 257 mm", 4299, 3035},    {"B3 - 515 x 364 mm", 6083, 4299},
      {"A3 - 420 x 297 mm", 4960, 3508}};
  PaperTable table;
  for (std::size_t i = 0; i < kPaperRows; ++i) {
    // Every row starts disabled, with Enabled set to 0, and takes its built-in English name.
    table[i] = PaperRow{kSizes[i].width, kSizes[i].length, kSizes[i].name, 0};
  }
  return table;
}

std::uint32_t ClampPaperCount(std::uint32_t count) {
  // For example, 0 becomes 1 and 30 becomes 21, while 5 stays 5.
  return std::clamp<std::uint32_t>(count, 1, kPaperRows);
}

}  // namespace pw::isis
