// The element sizes of GeneralOperation's data types and their conversion to and from the device's byte order.
#pragma once

#include <cstdint>

namespace pw::engine::tagged_data {

// 1, 2, 4 or 8 bytes for the data types 2..15; 0 for any other, which makes the
// transfer empty.
std::uint32_t ElementSize(std::uint32_t data_type);

// count × element size.
std::uint32_t TransferLength(std::uint32_t data_type, std::uint32_t count);

// Big-endian units to host order and back (the same exchange), for every whole
// element of the `length` bytes: 16- and 32-bit units each, the two 32-bit
// halves of types 5 and 13 each in its place, the whole 64-bit value of type 15.
void ConvertElements(std::uint8_t* data, std::uint32_t length, std::uint32_t data_type);

}  // namespace pw::engine::tagged_data
