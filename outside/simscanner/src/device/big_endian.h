// Big-endian reads and writes: multi-byte numbers travel big-endian on the scanner's wire.
#pragma once

#include <cstdint>

namespace pw::simscanner {

// p[0] is the high byte, so bytes 0x12 0x34 read as 0x1234. The pointer must have 2, 3 or 4
// readable bytes for the 16-, 24- and 32-bit readers.
inline std::uint16_t Be16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>((p[0] << 8) | p[1]);
}
inline std::uint32_t Be24(const std::uint8_t* p) {
  return (static_cast<std::uint32_t>(p[0]) << 16) | (static_cast<std::uint32_t>(p[1]) << 8) | p[2];
}
inline std::uint32_t Be32(const std::uint8_t* p) {
  return (static_cast<std::uint32_t>(p[0]) << 24) | Be24(p + 1);
}
// Only the low 16 bits of v are stored, so 0x12345 writes 0x23 0x45.
inline void PutBe16(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v >> 8);
  p[1] = static_cast<std::uint8_t>(v);
}
inline void PutBe24(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v >> 16);
  PutBe16(p + 1, v);
}
// Writes the top byte, then hands the low 24 bits down to PutBe24 and PutBe16.
inline void PutBe32(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v >> 24);
  PutBe24(p + 1, v);
}

}  // namespace pw::simscanner
