// The per-button slot list: read (tag 39) and written (tag 0x4012) one slot per device transfer.
//
// The list is a uint32 byte count (33 per slot) followed by the slots; a slot is
// its 1-based number, a uint16 in host order, three bytes, and 27 zero bytes.
// On the device a slot is 32 bytes: the uint16 big-endian, then the three bytes.
#pragma once

#include <cstdint>

#include "tagged_data/tag_answer.h"

namespace pw::engine {
class IoObject;
}  // namespace pw::engine

namespace pw::engine::tagged_data {

inline constexpr std::uint32_t kButtonSlotEntrySize = 33;
inline constexpr std::uint32_t kButtonSlotDeviceSize = 32;
inline constexpr std::uint8_t kButtonSlotDataType = 0xB3;

// Slots = INQUIRY byte 92; a slot that cannot be read stays zero. `io` may be
// null (no scanner): every slot stays zero.
TagAnswer ReadButtonSlots(IoObject* io);

// `list` holds `length` bytes. The stated byte count must fit the list and be
// whole slots (or name as many slots as the scanner has), and each slot must
// carry its number; otherwise 151/2005 and nothing is sent. A failed send is
// recorded in the status pair and ends the list.
bool SendButtonSlots(IoObject* io, const std::uint8_t* list, std::uint32_t length);

}  // namespace pw::engine::tagged_data
