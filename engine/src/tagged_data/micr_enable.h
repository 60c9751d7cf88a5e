// The MICR enable byte (tag 0x400B): the I/O thread reads a sheet's MICR data only while it is non-zero.
#pragma once

#include <cstdint>

namespace pw::engine::tagged_data {

std::uint8_t MicrEnable();
void SetMicrEnable(std::uint8_t value);

}  // namespace pw::engine::tagged_data
