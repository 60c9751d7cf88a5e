// GeneralSend: count elements of the caller's data to the engine's kept stores or to the device, by tag.
#pragma once

#include <cstdint>

namespace pw::engine {
class IoObject;
}  // namespace pw::engine

namespace pw::engine::tagged_data {

// False after recording the failure in the status pair (the one exception: a
// failed send of tag 0x401B leaves the pair as it was). `io` may be null (no
// scanner): the kept stores still take their values.
bool GeneralSend(IoObject* io, std::uint16_t tag, std::uint32_t data_type, std::uint16_t count,
                 const std::uint8_t* data);

}  // namespace pw::engine::tagged_data
