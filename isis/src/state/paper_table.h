// PaperTable: the 21 built-in paper sizes, the first PAPERSIZE rows named from advui.ini.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace pw::isis {

struct PaperRow {
  std::uint32_t Width = 0;   // 1/300 inch
  std::uint32_t Length = 0;  // 1/300 inch
  std::string Name;          // at most kPaperNameSize - 1 bytes
  std::uint32_t Enabled = 0;
};

inline constexpr std::size_t kPaperRows = 21;
inline constexpr std::size_t kPaperNameSize = 60;
inline constexpr std::size_t kMaximumPaperRow = 11;  // "Scanner Maximum": the model's sizes, set at load

using PaperTable = std::array<PaperRow, kPaperRows>;

PaperTable BuiltInPaperTable();

// advui.ini PAPERSIZE clamped to the table: 0 would make the last row -1 and a
// count above 21 would run past the table.
std::uint32_t ClampPaperCount(std::uint32_t count);

}  // namespace pw::isis
