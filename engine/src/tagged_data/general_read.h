// GeneralRead: the answer of one tag into the caller's buffer of count elements.
#pragma once

#include <cstdint>

namespace pw::engine {
class IoObject;
}  // namespace pw::engine

namespace pw::engine::tagged_data {

// Fills `data` (count × element size bytes, zeroed first) with as much of the
// answer as fits. Always true: a missing answer leaves zero bytes. `io` may be
// null (no scanner): device answers stay zero.
bool GeneralRead(IoObject* io, std::uint16_t tag, std::uint32_t data_type, std::uint16_t count, std::uint8_t* data);

}  // namespace pw::engine::tagged_data
