// Decoding of REQUEST SENSE data into the engine's error numbers.
#pragma once

#include <cstdint>

namespace pw::engine {

// The error number of 32 bytes of sense data (0 = no error): fixed-format
// replies (response code 0x70 or 0x7F) by sense key and then by ASC/ASCQ; any
// other response code is the error itself.
std::uint32_t DecodeSense(const std::uint8_t* sense);

}  // namespace pw::engine
