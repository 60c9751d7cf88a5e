// GeneralSend by tag: kept tables and values, small device values, the button slots, the tagged fallback.
#include "tagged_data/general_send.h"

#include <algorithm>
#include <cstring>
#include <span>

#include "debug_log/debug_log.h"
#include "device_session/engine_state.h"
#include "nvm/locked_transfer.h"
#include "status/status_pair.h"
#include "tagged_data/button_slots.h"
#include "tagged_data/element_types.h"
#include "tagged_data/endorser_page_settings.h"
#include "tagged_data/jpeg_tables.h"
#include "tagged_data/micr_enable.h"
#include "tagged_data/tagged_fallback.h"
#include "transport/io_object.h"

namespace pw::engine::tagged_data {

namespace {

// These tags are handled here; any other tag outside 0x4001..0x400A goes to the generic tagged
// send.
constexpr std::uint16_t kTagMicrEnable = 0x400B;
constexpr std::uint16_t kTagEndorserPageSettings = 0x400C;
constexpr std::uint16_t kTagPaperSensor = 0x400D;
constexpr std::uint16_t kTagButtonSlots = 0x4012;
constexpr std::uint16_t kTagExtraValue = 0x401B;
constexpr std::uint8_t kPaperSensorType = 0xAC;
constexpr std::uint8_t kExtraValueType = 0x50;
// This indexes the kept INQUIRY data, and tag 0x401B is sent only while bit kHasExtraValues of
// that byte is set.
constexpr std::size_t kExtraValueByte = 159;
constexpr std::uint8_t kHasExtraValues = 0x02;

// Logs the reason, records the parameter status pair and returns false, so a branch can end with
// `return Refuse(...)`.
bool Refuse(const char* why, std::uint16_t tag) {
  LogMessage(1, "GeneralSend: tag %d refused: %s", tag, why);
  SetStatusPair(kPairParameter);
  return false;
}

bool NoScanner() {
  SetStatusPair(kPairNotConnected);
  return false;
}

}  // namespace

bool GeneralSend(IoObject* io, std::uint16_t tag, std::uint32_t data_type, std::uint16_t count,
                 const std::uint8_t* data) {
  LogMessage(1, "GeneralSend:Tag %d,DataType %d, Count%d", tag, static_cast<int>(data_type), count);
  // This is the caller's data length in bytes, worked out from the element type and count; each
  // branch below reads no more than this.
  const std::uint32_t total = TransferLength(data_type, count);

  if (tag >= kFirstJpegTag && tag <= kLastJpegTag) {
    // A value table takes as many values as its counts say, and no more than its room.
    const std::span<std::uint8_t> table = JpegTableForTag(tag);
    // A send longer than the table's current span is cut to the span, and a shorter one changes
    // only the leading bytes; an empty span still answers true.
    const std::size_t length = std::min<std::size_t>(table.size(), total);
    if (length > 0) std::memcpy(table.data(), data, length);
    return true;
  }
  switch (tag) {
    case kTagMicrEnable:
      LogMessage(1, "Send Enable Micr data=%d", total > 0 ? data[0] : 0);
      // Only the first byte is kept, and an empty send leaves the stored value as it was.
      if (total > 0) SetMicrEnable(data[0]);
      return true;
    case kTagEndorserPageSettings:
      // A false return from the store is reported as a parameter refusal.
      if (!KeepEndorserPageSettings({data, total})) return Refuse("longer than a 16-bit length", tag);
      LogMessage(1, "Send Endorser Page Setting Parameters Num=%d", static_cast<int>(total));
      return true;
    case kTagPaperSensor:
      if (total < 1) return Refuse("no value", tag);
      // An empty value is refused before the connection is checked, so the not-connected pair is
      // only set for a real value.
      if (!io) return NoScanner();
      // Exactly one byte goes out, whatever the caller's total.
      return nvm::LockedSendOrRecord(*io, data, 1, kPaperSensorType, 0);
    case kTagButtonSlots:
      return SendButtonSlots(io, data, total);
    case kTagExtraValue:
      // An unsupported feature returns false without recording a status pair.
      if (!(Engine().inquiry[kExtraValueByte] & kHasExtraValues)) return false;
      // The device takes count bytes; they must lie within the caller's elements.
      if (count > total) return Refuse("more bytes than the data holds", tag);
      // A null `io` also returns false here without recording a status pair.
      return io && nvm::LockedSend(*io, data, count, kExtraValueType, 0);
    default:
      // The fallback records not-connected itself when `io` is null.
      return TaggedSend(io, tag, data_type, data, total);
  }
}

}  // namespace pw::engine::tagged_data
