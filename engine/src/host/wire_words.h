// Big-endian words of the device's command data: how the scanner lays out numbers on the wire.
#pragma once

#include <cstdint>

namespace pw::engine {

inline std::uint16_t GetBe16(const std::uint8_t* at) {
  return static_cast<std::uint16_t>(at[0] << 8 | at[1]);
}
inline std::uint32_t GetBe32(const std::uint8_t* at) {
  return std::uint32_t{at[0]} << 24 | std::uint32_t{at[1]} << 16 | std::uint32_t{at[2]} << 8 | at[3];
}
inline void PutBe16(std::uint8_t* at, std::uint16_t value) {
  at[0] = static_cast<std::uint8_t>(value >> 8);
  at[1] = static_cast<std::uint8_t>(value);
}
inline void PutBe32(std::uint8_t* at, std::uint32_t value) {
  PutBe16(at, static_cast<std::uint16_t>(value >> 16));
  PutBe16(at + 2, static_cast<std::uint16_t>(value));
}

}  // namespace pw::engine
