// The scanner's built-in tone tables (front, back, flatbed) and ApplyModelToneTable, which maps a strip through one of them.
#pragma once

#include <array>
#include <cstdint>

#include "state/scan_settings.h"

namespace pw::isis {

// Red, green, blue and grey sub-tables of 256 entries each, indexed by the input byte.
using ModelToneTable = std::array<std::uint8_t, 1024>;
enum class ModelTable { Front, Back, Flatbed };
const ModelToneTable& BuiltInToneTable(ModelTable which);

// The table of a page: flatbed for ScanMethod 0, back for the even (back) page
// of a duplex batch, front otherwise.
ModelTable ChooseModelTable(std::uint8_t scan_method, std::int32_t page_counter);

// Maps StripLines x OutBytesPerLine bytes of `strip` in place: 24-bit pixels
// through the red, green and blue sub-tables, 8-bit samples through grey, and
// 48-bit pixels by each sample's high byte through its channel's sub-table
// (the sample becomes that entry in both bytes). Pages below 8 bits stay as they are.
void ApplyModelToneTable(std::uint8_t* strip, const ScanSettings& settings, ModelTable which);

}  // namespace pw::isis
