// Building the date and time block.
#include "device_functions/date_time_block.h"

namespace pw::engine::device_functions {

// Each field is cut to its low byte. The year fills four bytes, high byte first; for example, 2000
// (0x7D0) becomes 00 00 07 D0.
DateTimeBlock BuildDateTimeBlock(const platform::SystemTime& time) {
  const std::uint32_t year = time.wYear;
  // The year is widened to 32 bits, so for any 16-bit year the top two bytes are zero.
  return {static_cast<std::uint8_t>(year >> 24),  static_cast<std::uint8_t>(year >> 16),
          static_cast<std::uint8_t>(year >> 8),   static_cast<std::uint8_t>(year),
          static_cast<std::uint8_t>(time.wMonth), static_cast<std::uint8_t>(time.wDay),
          static_cast<std::uint8_t>(time.wHour),  static_cast<std::uint8_t>(time.wMinute),
          static_cast<std::uint8_t>(time.wSecond)};
}

}  // namespace pw::engine::device_functions
