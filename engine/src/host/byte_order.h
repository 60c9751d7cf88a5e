// Byte-order swaps between the scanner's big-endian wire data and host order.
#pragma once

#include <cstdint>

namespace pw::engine {

// The four bytes of `value` reversed.
std::uint32_t Swap32(std::uint32_t value);
// The low 16 bits of `value` with their two bytes exchanged; the high bits are ignored.
std::uint16_t Swap16(std::uint32_t value);

void Swap16InPlace(std::uint16_t* value);
void Swap32InPlace(std::uint32_t* value);
void Swap64InPlace(std::uint64_t* value);

}  // namespace pw::engine
