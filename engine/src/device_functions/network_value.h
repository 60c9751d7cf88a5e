// The scanner's network values (data type 0xA7, the qualifier is the value's type).
//
// The values may hold a Wi-Fi key: nothing here logs or dumps their bytes.
#pragma once

#include <cstdint>

namespace pw::engine {
class IoObject;
}  // namespace pw::engine

namespace pw::engine::device_functions {

// Type 6 is one 32-bit number, big-endian on the device: 4 bytes are sent
// whatever longer length the caller names, and a shorter one is refused
// (151/2005). Every other type goes through unchanged.
bool WriteNetworkValueTo(IoObject& io, std::uint16_t type, std::uint32_t length, const std::uint8_t* data);
// Type 6 read with at least 4 bytes comes back in host order; others unchanged.
bool ReadNetworkValueFrom(IoObject& io, std::uint16_t type, std::uint32_t length, std::uint8_t* buffer);

}  // namespace pw::engine::device_functions
