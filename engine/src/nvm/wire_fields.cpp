// Wire-order conversion of record fields.
#include "nvm/wire_fields.h"

#include <algorithm>
#include <bit>

namespace pw::engine::nvm {

void SwapWireFields(std::uint8_t* record, std::span<const WireField> fields) {
  if constexpr (std::endian::native == std::endian::big) return;
  for (const WireField& field : fields) std::reverse(record + field.offset, record + field.offset + field.width);
}

void PutBigEndian16(std::uint8_t* out, std::uint16_t value) {
  out[0] = static_cast<std::uint8_t>(value >> 8);
  out[1] = static_cast<std::uint8_t>(value);
}

void PutBigEndian32(std::uint8_t* out, std::uint32_t value) {
  PutBigEndian16(out, static_cast<std::uint16_t>(value >> 16));
  PutBigEndian16(out + 2, static_cast<std::uint16_t>(value));
}

}  // namespace pw::engine::nvm
