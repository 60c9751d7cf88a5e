// Sense data of the simulated PW5150 and the conditions it reports.
#pragma once

#include <array>
#include <cstdint>

namespace pw::simscanner {

// One reportable condition: sense key and additional sense code/qualifier.
struct Condition {
  std::uint8_t key;
  std::uint16_t asc;  // ASC in the high byte, ASCQ in the low byte
};

namespace conditions {
// The codes are those the host decodes into its error numbers (in brackets).
inline constexpr Condition kEndOfPage{0x0, 0x8004};           // [2022]
inline constexpr Condition kEndOfPageMultifeed{0x0, 0x8015};  // [2027]
inline constexpr Condition kMultifeed{0x3, 0x8005};           // [3101]
inline constexpr Condition kSkew{0x3, 0x801C};                // [2033]
inline constexpr Condition kJam{0x3, 0x8001};                 // [2013]
inline constexpr Condition kCoverOpen{0x2, 0x8002};           // [2014]
inline constexpr Condition kNoPaper{0x2, 0x8003};             // [2015]
inline constexpr Condition kWarmingUp{0x2, 0x0000};           // [2009] not ready
inline constexpr Condition kLampError{0x4, 0x6000};           // [2007]
inline constexpr Condition kInvalidOpcode{0x5, 0x2000};       // [2005]
inline constexpr Condition kInvalidField{0x5, 0x2600};        // [2005]
inline constexpr Condition kLengthError{0x5, 0x1A00};         // [2005]
inline constexpr Condition kSequenceError{0x5, 0x2C02};       // [2005] e.g. READ before SCAN
inline constexpr Condition kNoSuchUnit{0x5, 0x2500};          // [2999] logical unit not supported
inline constexpr Condition kNvramWriteError{0x4, 0x4403};     // [2024]
}  // namespace conditions

inline constexpr std::size_t kSenseSize = 32;

// The REQUEST SENSE reply: fixed format (response code 0x70 with the valid bit),
// the sense key in byte 2 (0x40 = end of medium at a page end), the information
// field in bytes 3..6 (the valid byte count at a page end), 24 more bytes, ASC and
// ASCQ in bytes 12 and 13.
std::array<std::uint8_t, kSenseSize> BuildSense(Condition condition, std::uint32_t information);

}  // namespace pw::simscanner
