// Building the shading command and offset blocks.
#include "device_functions/shading_blocks.h"

#include <cstring>

namespace pw::engine::device_functions {

RawDataCommand BuildShadingCommand(const pw5150::RawDataControl& control, std::uint8_t mode) {
  std::uint8_t bytes[sizeof control];
  // Copies the struct's raw bytes so that bytes 2..7 can be taken by position.
  std::memcpy(bytes, &control, sizeof control);
  RawDataCommand block{};
  // Control is cut to its low 16 bits.
  const auto word = static_cast<std::uint16_t>(control.Control);
  std::memcpy(block.data(), &word, sizeof word);
  std::memcpy(block.data() + 2, bytes + 2, 6);
  block[8] = control.Byte16;
  block[9] = mode;
  block[10] = 1;
  const std::uint8_t b17 = control.Byte17;
  // Any other value becomes 1; for example, 3 gives 1 and 5 stays 5.
  block[11] = (b17 == 0 || b17 == 1 || b17 == 5) ? b17 : 1;
  return block;
}

ShadingOffsetBlock BuildShadingOffset(std::int32_t offset) {
  // 64 bits, so that the most negative offset has a magnitude too.
  const std::int64_t wide = offset;
  // For INT32_MIN, wide is -2147483648 and its magnitude 2147483648 fits in uint32, so the
  // negation does not overflow.
  const auto magnitude = static_cast<std::uint32_t>(wide < 0 ? -wide : wide);
  ShadingOffsetBlock block{};
  // Only bits 0..22 of the magnitude survive. For example, -300 (0x12C) gives bytes 2..4 = 0x80,
  // 0x01, 0x2C.
  block[2] = static_cast<std::uint8_t>(((magnitude >> 16) & 0x7F) | (offset < 0 ? 0x80 : 0));
  block[3] = static_cast<std::uint8_t>(magnitude >> 8);
  block[4] = static_cast<std::uint8_t>(magnitude);
  return block;
}

}  // namespace pw::engine::device_functions
