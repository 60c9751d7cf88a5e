// BuildToneTable: one 256-entry tone table from brightness, contrast, white and black point, gamma and invert.
#pragma once

#include <cstdint>

namespace pw::isis {

// Brightness and contrast in percent (100 neutral), highlight and shadow input
// levels, gamma x100 (180 = 1.8; 0 gives an all-zero table), invert a flag.
void BuildToneTable(std::uint8_t* table, std::int32_t brightness, std::int32_t contrast, std::int32_t highlight,
                    std::int32_t shadow, std::uint16_t gamma100, bool invert);

}  // namespace pw::isis
