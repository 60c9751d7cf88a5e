// The multi-byte numbers of a record as offsets, and their conversion between wire and host order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace pw::engine::nvm {

struct WireField {
  std::size_t offset;
  std::size_t width;  // 2 or 4 bytes
};

// Big-endian (wire) to host order and back: the same exchange of bytes, done in
// place at any alignment.
void SwapWireFields(std::uint8_t* record, std::span<const WireField> fields);

}  // namespace pw::engine::nvm
