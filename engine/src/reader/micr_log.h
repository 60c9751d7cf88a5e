// The log lines of a MICR record as the read side and the page end write them.
#pragma once

#include <cstdint>

namespace pw::engine {

// "AP get micr data ", RecordNo and FontType, and at debug level 1 or more the
// 80 characters as hex and text.
void LogMicrData(const std::uint8_t* record, const std::uint8_t* characters);

}  // namespace pw::engine
