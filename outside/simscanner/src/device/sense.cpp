// Builds the REQUEST SENSE reply.
#include "device/sense.h"

#include "device/big_endian.h"

namespace pw::simscanner {

// Byte 2 combines the sense key's low four bits with 0x40 only for the two end-of-page codes. For
// example, kEndOfPage gives 0x40, and kJam gives 0x03.
std::array<std::uint8_t, kSenseSize> BuildSense(Condition condition, std::uint32_t information) {
  std::array<std::uint8_t, kSenseSize> sense{};
  sense[0] = 0xF0;
  const bool page_end = condition.asc == conditions::kEndOfPage.asc ||
                        condition.asc == conditions::kEndOfPageMultifeed.asc;
  sense[2] = static_cast<std::uint8_t>((condition.key & 0x0F) | (page_end ? 0x40 : 0x00));
  PutBe32(&sense[3], information);
  // The additional length counts the bytes after byte 7: 32 − 8 = 24.
  sense[7] = kSenseSize - 8;
  sense[12] = static_cast<std::uint8_t>(condition.asc >> 8);
  sense[13] = static_cast<std::uint8_t>(condition.asc);
  return sense;
}

}  // namespace pw::simscanner
