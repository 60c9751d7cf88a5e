// GeneralRead by tag: INQUIRY answers, device reads, kept stores, the tagged fallback.
#include "tagged_data/general_read.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "debug_log/debug_log.h"
#include "device_session/engine_state.h"
#include "nvm/locked_transfer.h"
#include "tagged_data/button_slots.h"
#include "tagged_data/element_types.h"
#include "tagged_data/inquiry_answers.h"
#include "tagged_data/jpeg_tables.h"
#include "tagged_data/micr_enable.h"
#include "tagged_data/skew_queue.h"
#include "tagged_data/tag_answer.h"
#include "tagged_data/tagged_fallback.h"
#include "transport/data_types.h"
#include "transport/io_object.h"

namespace pw::engine::tagged_data {

namespace {

constexpr std::uint8_t kPaperSensorType = 0xAC;
constexpr std::uint8_t kCalibrationPresenceType = 0xAD;
constexpr std::uint8_t kExtraValueTypeA = 0x51;  // tags 54, 55
constexpr std::uint8_t kExtraValueTypeB = 0x50;  // tags 56, 57
constexpr std::size_t kExtraValueByte = 159;
constexpr std::uint8_t kHasExtraValues = 0x02;

// As much of `answer` as the caller's `total` bytes hold.
void CopyAnswer(std::uint8_t* data, std::uint32_t total, const TagAnswer& answer) {
  const std::size_t length = std::min<std::size_t>(answer.size(), total);
  if (length > 0) std::memcpy(data, answer.data(), length);
}

bool HasExtraValues() { return Engine().inquiry[kExtraValueByte] & kHasExtraValues; }

// A read of `length` bytes under the lock; zeros when it fails or without a scanner.
TagAnswer DeviceBytes(IoObject* io, std::uint8_t type, std::uint16_t qualifier, std::uint32_t length) {
  TagAnswer reply(length, 0);
  if (!io || !nvm::LockedRead(*io, reply.data(), length, type, qualifier)) std::fill(reply.begin(), reply.end(), 0);
  return reply;
}

// Tag 11: the hard maximum feeder length when INQUIRY knows one beyond the
// ordinary maximum; otherwise the device's tagged answer.
std::optional<TagAnswer> HardMaxLength() {
  const auto& i = Engine().inquiry;
  const std::uint32_t hard = static_cast<std::uint32_t>(i[130]) << 16 | i[131] << 8 | i[132];
  const std::uint16_t ordinary = static_cast<std::uint16_t>(i[87] << 8 | i[88]);
  if (ordinary != 0xFFFF && hard > ordinary) return NumberAnswer<std::uint32_t>(hard);
  return std::nullopt;
}

// The answer of the tags that have one; none for the fallback and the tags
// that read straight into the caller's buffer.
std::optional<TagAnswer> Answer(IoObject* io, std::uint16_t tag) {
  if (std::optional<TagAnswer> answer = InquiryAnswer(tag)) return answer;
  if (tag >= kFirstJpegTag && tag <= kLastJpegTag) {
    const std::span<const std::uint8_t> table = JpegTableForTag(tag);
    return TagAnswer(table.begin(), table.end());
  }
  switch (tag) {
    case 11: return HardMaxLength();
    case 12: {
      std::uint8_t kind = 0;
      if (io && io->EndorserQueryA()) kind = io->EndorserQueryB() != 0 ? 2 : 1;
      return NumberAnswer<std::uint8_t>(kind);
    }
    case 25: return DeviceBytes(io, kPaperSensorType, data_type::kDefaultQualifier, 1);
    case 27: {
      const TagAnswer presence = DeviceBytes(io, kCalibrationPresenceType, data_type::kDefaultQualifier, 64);
      return TagAnswer(presence.begin() + 17, presence.begin() + 25);
    }
    case 39: return ReadButtonSlots(io);
    case 50: {
      const SkewEntry entry = KeptSkewQueue().Pop();
      return TagAnswer(entry.begin(), entry.end());
    }
    case 54:
    case 56: {
      std::uint16_t value = 0;
      if (HasExtraValues()) {
        const TagAnswer reply = DeviceBytes(io, tag == 54 ? kExtraValueTypeA : kExtraValueTypeB, 0, 2);
        value = static_cast<std::uint16_t>(reply[0] << 8 | reply[1]);
      }
      return NumberAnswer<std::uint16_t>(value);
    }
    case 0x400B: return NumberAnswer<std::uint8_t>(MicrEnable());
    default: return std::nullopt;
  }
}

}  // namespace

bool GeneralRead(IoObject* io, std::uint16_t tag, std::uint32_t data_type, std::uint16_t count, std::uint8_t* data) {
  LogMessage(1, "GeneralRead:Tag %d,DataType %d, Count%d", tag, static_cast<int>(data_type), count);
  const std::uint32_t total = TransferLength(data_type, count);
  if (total > 0) std::memset(data, 0, total);

  if (tag == 55 || tag == 57) {
    // Count bytes by the device's word; only what the caller's buffer holds is kept.
    if (HasExtraValues()) {
      const TagAnswer reply = DeviceBytes(io, tag == 55 ? kExtraValueTypeA : kExtraValueTypeB, 1, count);
      CopyAnswer(data, total, reply);
    }
    return true;
  }
  if (std::optional<TagAnswer> answer = Answer(io, tag)) {
    CopyAnswer(data, total, *answer);
    return true;
  }
  TaggedRead(io, tag, data_type, data, total);
  return true;
}

}  // namespace pw::engine::tagged_data
