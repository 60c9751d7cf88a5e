// The 9-byte date and time block the scanner's clock takes (data type 0xA8).
#pragma once

#include <array>
#include <cstdint>

#include "platform/system/clock.h"

namespace pw::engine::device_functions {

inline constexpr std::size_t kDateTimeBlockSize = 9;
using DateTimeBlock = std::array<std::uint8_t, kDateTimeBlockSize>;

// Year as a big-endian uint32, then month, day, hour, minute, second.
DateTimeBlock BuildDateTimeBlock(const platform::SystemTime& time);

}  // namespace pw::engine::device_functions
