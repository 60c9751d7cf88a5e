// The button slot list.
#include "tagged_data/button_slots.h"

#include <cstring>

#include "debug_log/debug_log.h"
#include "device_session/engine_state.h"
#include "nvm/locked_transfer.h"
#include "status/status_pair.h"
#include "transport/io_object.h"

namespace pw::engine::tagged_data {

namespace {

// INQUIRY byte holding the scanner's slot count; the read sizes its list from it and the send
// compares against it.
constexpr std::size_t kButtonCountByte = 92;
constexpr std::uint32_t kListHeader = 4;

// Logs the reason, records 151/2005 and returns false, so a check can end with return Refuse(...).
bool Refuse(const char* why) {
  LogMessage(1, "GeneralSend: button slot list refused: %s", why);
  SetStatusPair(kPairParameter);
  return false;
}

}  // namespace

TagAnswer ReadButtonSlots(IoObject* io) {
  const std::uint32_t slots = Engine().inquiry[kButtonCountByte];
  // Example: 3 slots give a byte count of 99 and a 103-byte list, zero-filled so a slot that
  // cannot be read stays zero, its number byte included.
  const std::uint32_t bytes = kButtonSlotEntrySize * slots;
  TagAnswer list(kListHeader + bytes, 0);
  std::memcpy(list.data(), &bytes, sizeof bytes);
  // With a null io the loop never runs and every slot stays zero.
  for (std::uint32_t i = 0; i < slots && io; ++i) {
    std::uint8_t reply[kButtonSlotDeviceSize] = {};
    if (!nvm::LockedRead(*io, reply, sizeof reply, kButtonSlotDataType, static_cast<std::uint16_t>(i))) continue;
    std::uint8_t* entry = list.data() + kListHeader + kButtonSlotEntrySize * i;
    entry[0] = static_cast<std::uint8_t>(i + 1);
    // The device holds the value high byte first; reply bytes 0x01, 0x02 give 0x0102, stored in
    // host order.
    const auto value = static_cast<std::uint16_t>(reply[0] << 8 | reply[1]);
    std::memcpy(entry + 1, &value, sizeof value);
    entry[3] = reply[2];
    entry[4] = reply[3];
    entry[5] = reply[4];
  }
  return list;
}

bool SendButtonSlots(IoObject* io, const std::uint8_t* list, std::uint32_t length) {
  if (length < kListHeader) return Refuse("no byte count");
  std::uint32_t bytes;
  std::memcpy(&bytes, list, sizeof bytes);
  const std::uint32_t slots = bytes / kButtonSlotEntrySize;
  if (bytes % kButtonSlotEntrySize != 0 && slots != Engine().inquiry[kButtonCountByte]) {
    return Refuse("the byte count is not whole slots");
  }
  // The count is the caller's word: the slots must lie within what was passed.
  if (slots > (length - kListHeader) / kButtonSlotEntrySize) return Refuse("the list is shorter than its count");
  // Every slot is checked before the first goes out, so that a bad list changes nothing.
  for (std::uint32_t i = 0; i < slots; ++i) {
    // Slot i must carry i + 1, so the first slot's number byte is 1.
    if (list[kListHeader + kButtonSlotEntrySize * i] != i + 1) return Refuse("a slot does not carry its number");
  }
  // An empty list succeeds even without a scanner.
  if (slots == 0) return true;
  if (!io) {
    SetStatusPair(kPairNotConnected);
    return false;
  }
  for (std::uint32_t i = 0; i < slots; ++i) {
    const std::uint8_t* entry = list + kListHeader + kButtonSlotEntrySize * i;
    std::uint8_t slot[kButtonSlotDeviceSize] = {};
    // The two value bytes trade places, undoing the read's step so the device gets the value high
    // byte first again.
    slot[0] = entry[2];
    slot[1] = entry[1];
    slot[2] = entry[3];
    slot[3] = entry[4];
    slot[4] = entry[5];
    // Slots before a failed one have already been sent; the rest are not.
    if (!nvm::LockedSendOrRecord(*io, slot, sizeof slot, kButtonSlotDataType, static_cast<std::uint16_t>(i))) {
      return false;
    }
  }
  return true;
}

}  // namespace pw::engine::tagged_data
