// The generic tagged transfer: READ(10)/SEND(10) data type 0xD2 with the tag as qualifier.
#pragma once

#include <cstdint>

namespace pw::engine {
class IoObject;
}  // namespace pw::engine

namespace pw::engine::tagged_data {

inline constexpr std::uint8_t kTaggedDataType = 0xD2;

// Whether the scanner takes tagged transfers (INQUIRY byte 128 bit 3) and one is open.
bool TaggedTransfersAvailable(IoObject* io);

// `length` bytes into `data`, converted to host order by data type. Leaves
// `data` zero when unavailable or when the read fails; the failure stays in the
// transport's error number only.
void TaggedRead(IoObject* io, std::uint16_t tag, std::uint32_t data_type, std::uint8_t* data, std::uint32_t length);

// A converted copy of `length` bytes of `data` (the caller's stay as they are).
// A failure is recorded in the status pair.
bool TaggedSend(IoObject* io, std::uint16_t tag, std::uint32_t data_type, const std::uint8_t* data,
                std::uint32_t length);

}  // namespace pw::engine::tagged_data
