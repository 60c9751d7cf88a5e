// Session results: (condition code x 65536) + return code, and the ones the session makes itself.
#pragma once

#include <cstdint>

#include "platform/twain/twain.h"

namespace pw::qppw5150 {

constexpr std::uint32_t MakeSessionResult(std::uint16_t condition, std::uint16_t return_code) {
  return static_cast<std::uint32_t>(condition) * 65536u + return_code;
}

// Not allowed in this state, library not loaded or bound, string too long.
inline constexpr std::uint32_t kResultSeqError = MakeSessionResult(twain::TWCC_SEQERROR, twain::TWRC_FAILURE);
// The source raised an exception or returned no container.
inline constexpr std::uint32_t kResultBummer = MakeSessionResult(twain::TWCC_BUMMER, twain::TWRC_FAILURE);
// Global memory not to be had, or a container's list too long.
inline constexpr std::uint32_t kResultLowMemory = MakeSessionResult(twain::TWCC_LOWMEMORY, twain::TWRC_FAILURE);
// Unknown item type or container, empty list, index or range out of order.
inline constexpr std::uint32_t kResultBadValue = MakeSessionResult(twain::TWCC_BADVALUE, twain::TWRC_FAILURE);
inline constexpr std::uint32_t kResultCapUnsupported =
    MakeSessionResult(twain::TWCC_CAPUNSUPPORTED, twain::TWRC_FAILURE);

}  // namespace pw::qppw5150
