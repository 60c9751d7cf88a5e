// SetNVRAMValue by tag.
#include "host/wire_words.h"
#include "nvm/set_nvram_value.h"

#include <cstring>

#include "debug_log/debug_log.h"
#include "nvm/endorser_nvm.h"
#include "nvm/nvm_record_io.h"
#include "nvm/wire_fields.h"
#include "nvm/write_qualifier.h"
#include "pw5150/nvm_data.h"
#include "status/status_pair.h"

namespace pw::engine::nvm {

namespace {

using pw5150::NVMData;
using A = NvramTagAction;

// A WholeRecord buffer must be exactly this size.
constexpr std::uint32_t kRecord = sizeof(NVMData);

// FindNvramTag scans these rows in order. A tag with no row changes nothing and succeeds. The
// qualifier column is only the fallback: TagWriteQualifier may override it by model.
constexpr NvramTag kNvramTags[] = {
    {0, A::ZeroRecord, 0, kRecord, 20},
    {1, A::ReadCopyWrite, 102, 16, 19},   // FormalName
    {2, A::ReadCopyWrite, 86, 16, 19},    // IdentifyInfo
    {3, A::WholeRecord, 0, kRecord, 17},
    {4, A::WholeRecord, 0, kRecord, 18},
    {5, A::WholeRecord, 0, kRecord, 19},
    {6, A::WholeRecord, 0, kRecord, 20},
    {7, A::ReadCopyWrite, 34, 6, 18},     // first-scan month, day, year
    {8, A::ReadCopyWrite, 0, 16, 18},     // the four page counters
    {9, A::ReadCopyWrite, 73, 12, 18},    // roller, multifeed and jam counters
    {10, A::ReadCopyWrite, 70, 2, 18},    // PowerSavingTime
    {11, A::EndorserNumber, 10, 4, 18},   // endorser roller count
    {12, A::EndorserBytes, 80, 24, 20},   // endorser serial
    {13, A::EndorserWords, 48, 6, 20},
    {14, A::ReadCopyWrite, 119, 1, 19},   // PreFeed
    {15, A::ReadCopyWrite, 120, 1, 19},   // PreFeedTime
    {16, A::ReadCopyWrite, 122, 2, 18},   // PowerOffTime
};

// Always returns false, so callers can return its result directly.
bool Refuse(const char* why, std::uint32_t size, const NvramTag& row) {
  LogMessage(1, "SetNVRAMValue: %s (tag %u, size %u, field %u bytes)", why, row.tag, size, row.size);
  SetStatusPair(kPairParameter);
  return false;
}

bool WriteRecord(const NvmDevice& device, const NVMData& record, const NvramTag& row) {
  // Every record write goes through here; the model's capabilities can replace the row's
  // qualifier.
  return WriteNVMDataWithQualifier(device.io, record, TagWriteQualifier(device.model, row.qualifier));
}

bool Endorser(const NvmDevice& device, const std::uint8_t* buffer, std::uint32_t size, const NvramTag& row) {
  // 24 bytes is the largest endorser field (tag 12). A shorter field sends its own bytes, and any
  // wire bytes past row.size are never written.
  std::uint8_t wire[24] = {};
  switch (row.action) {
    case A::EndorserNumber: {
      std::uint32_t value;
      // memcpy reads the host-order value from a possibly unaligned buffer; PutBe32 stores it
      // big-endian.
      std::memcpy(&value, buffer, sizeof value);
      PutBe32(wire, value);
      break;
    }
    // The buffer's bytes 0..5 hold three uint16; each is stored big-endian at the same offset.
    case A::EndorserWords:
      for (int i = 0; i < 3; ++i) {
        std::uint16_t value;
        std::memcpy(&value, buffer + 2 * i, sizeof value);
        PutBe16(wire + 2 * i, value);
      }
      break;
    default:
      // Only EndorserBytes gets here, and its caller has checked size == row.size (24), so the
      // copy fits wire.
      std::memcpy(wire, buffer, size);
      break;
  }
  // Exactly row.size bytes are written at the row's endorser offset.
  return WriteEndorserNVRAMInternal(device.io, row.offset, row.size, wire, row.qualifier);
}

}  // namespace

std::optional<NvramTag> FindNvramTag(std::uint16_t tag) {
  for (const NvramTag& row : kNvramTags) {
    if (row.tag == tag) return row;
  }
  return std::nullopt;
}

bool SetNvramValue(const NvmDevice& device, const std::uint8_t* buffer, std::uint32_t size, std::uint16_t tag) {
  const std::optional<NvramTag> found = FindNvramTag(tag);
  // Tags without a row succeed without any device I/O.
  if (!found) return true;
  const NvramTag& row = *found;
  switch (row.action) {
    case A::ZeroRecord: {
      // ZeroRecord ignores buffer and size.
      const NVMData zero{};
      return WriteRecord(device, zero, row);
    }
    case A::WholeRecord: {
      // A shorter buffer would leave part of the record to chance.
      if (size != kRecord || !buffer) return Refuse("the record must be whole", size, row);
      NVMData record;
      std::memcpy(&record, buffer, sizeof record);
      return WriteRecord(device, record, row);
    }
    case A::ReadCopyWrite: {
      // Shorter values are allowed. Tag 10 (2 bytes at 70) with size 1 replaces byte 70 only, and
      // byte 71 keeps the device's value. Size 0 rewrites the record unchanged.
      if (size > row.size) return Refuse("the value does not fit the field", size, row);
      if (size > 0 && !buffer) return Refuse("no buffer", size, row);
      NVMData record{};
      // The record is read first so that every byte outside the field keeps the device's value. If
      // the read fails, nothing is written.
      if (!ReadNvmRecord(device.io, record)) return false;
      if (size > 0) std::memcpy(reinterpret_cast<std::uint8_t*>(&record) + row.offset, buffer, size);
      return WriteRecord(device, record, row);
    }
    case A::EndorserNumber:
    case A::EndorserBytes:
      // The endorser takes these ranges only whole; other sizes change nothing.
      if (size != row.size) return true;
      if (!buffer) return Refuse("no buffer", size, row);
      return Endorser(device, buffer, size, row);
    case A::EndorserWords:
      // The three words are the buffer's first six bytes, however large it is;
      // a smaller one would be read beyond its end.
      if (size < row.size || !buffer) return Refuse("the buffer is smaller than the field", size, row);
      return Endorser(device, buffer, size, row);
  }
  // Reached only for an action value outside the enum.
  return true;
}

}  // namespace pw::engine::nvm
