// Wire-order conversion of record fields.
#include "nvm/wire_fields.h"

#include <algorithm>
#include <bit>

namespace pw::engine::nvm {

void SwapWireFields(std::uint8_t* record, std::span<const WireField> fields) {
  // Reversing a field's bytes converts big-endian to little-endian and back. A big-endian host
  // already holds wire order, so nothing is changed.
  if constexpr (std::endian::native == std::endian::big) return;
  for (const WireField& field : fields) std::reverse(record + field.offset, record + field.offset + field.width);
}

}  // namespace pw::engine::nvm
