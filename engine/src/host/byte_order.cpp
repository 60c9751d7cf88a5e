// Byte-order swaps between the scanner's big-endian wire data and host order.
#include "host/byte_order.h"

namespace pw::engine {

std::uint32_t Swap32(std::uint32_t value) { return __builtin_bswap32(value); }

std::uint16_t Swap16(std::uint32_t value) {
  return __builtin_bswap16(static_cast<std::uint16_t>(value & 0xFFFFu));
}

void Swap16InPlace(std::uint16_t* value) { *value = __builtin_bswap16(*value); }
void Swap32InPlace(std::uint32_t* value) { *value = __builtin_bswap32(*value); }
void Swap64InPlace(std::uint64_t* value) { *value = __builtin_bswap64(*value); }

}  // namespace pw::engine
