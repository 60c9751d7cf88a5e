// Endorser NVM transfers.
#include "host/wire_words.h"
#include "nvm/endorser_nvm.h"

#include <cstring>
#include <vector>

#include "debug_log/debug_log.h"
#include "nvm/locked_transfer.h"
#include "nvm/wire_fields.h"
#include "status/status_pair.h"
#include "transport/command_block.h"
#include "transport/data_types.h"
#include "transport/io_object.h"

namespace pw::engine::nvm {

namespace {

using pw5150::EndorserNVMData;

// Byte offsets and widths of EndorserNVMData's multi-byte numbers. SwapWireFields uses these to
// turn the read bytes into host order.
constexpr WireField kEndorserWireFields[] = {
    {10, 4}, {14, 4}, {18, 4},                    // roller, inkjet, cartridge
    {42, 2}, {44, 2}, {46, 2},                    // first use
    {48, 2}, {50, 2}, {52, 2},                    // the settings of tag 13
    {104, 2}, {106, 2}, {108, 2},                 // born
};

}  // namespace

// Builds an 8-byte header followed by the data. Example: offset 0x40 and size 4 give a 12-byte
// payload starting 00 00 00 40 00 00 00 04.
bool WriteEndorserNVRAMInternal(IoObject& io, std::uint32_t offset, std::uint32_t size, const std::uint8_t* data,
                                std::uint16_t qualifier) {
  // Sizes above 247 are refused with the parameter pair before any I/O, because block[8] must hold
  // size + 8 in one byte.
  if (size > kEndorserMaxWrite) {
    SetStatusPair(kPairParameter);
    return false;
  }
  std::vector<std::uint8_t> payload(kEndorserWriteHeader + size);
  PutBe32(payload.data(), offset);
  PutBe32(payload.data() + 4, size);
  // The guard means a zero-size write sends only the header and never reads from data.
  if (size > 0) std::memcpy(payload.data() + kEndorserWriteHeader, data, size);
  // Only the length byte carries the size: bytes 6 and 7 stay 0.
  CommandBlock block = MakeSend10(kEndorserNvmWrite, qualifier, 0);
  // Example: the largest size, 247, gives a payload of 255, which still fits the byte.
  block[8] = static_cast<std::uint8_t>(payload.size());
  bool ok = false;
  {
    IoLockHold hold(io);
    // The trailing arguments are 0 and the payload size here, the reverse of the read below.
    ok = hold.ok() && io.EndorserCommand(block.data(), payload.data(), 0, static_cast<std::uint32_t>(payload.size()));
  }
  if (!ok) SetErrorStatus(io.error());
  return ok;
}

bool ReadEndorserNvm(IoObject& io, EndorserNVMData& record) {
  // Zeroing first means a transport that returns without filling the record hands back zeros.
  std::memset(&record, 0, sizeof record);
  auto* bytes = reinterpret_cast<std::uint8_t*>(&record);
  const CommandBlock block = MakeRead10(data_type::kNvmData, 0, 0, sizeof record);
  bool ok = false;
  {
    IoLockHold hold(io);
    ok = hold.ok() && io.EndorserCommand(block.data(), bytes, sizeof record, 0);
  }
  if (!ok) {
    SetErrorStatus(io.error());
    return false;
  }
  // Byte order is converted only after a successful transfer. A failed read returns before this
  // point.
  SwapWireFields(bytes, kEndorserWireFields);
  LogMessage(1, " Roller Count = %d", static_cast<int>(record.RollerCount));
  LogMessage(1, " Inkjet Count = %d", static_cast<int>(record.InkjetCount));
  LogMessage(1, " Ink Cartidge capacity = %d", static_cast<int>(record.InkCartridgeCapacity));
  LogMessage(1, " 1st month = %d", record.FirstMonth);
  LogMessage(1, " 1st day = %d", record.FirstDay);
  LogMessage(1, " 1st year = %d", record.FirstYear);
  // The precision stops the line at the field's end when a full serial has no NUL.
  LogMessage(1, " SN = %.*s", static_cast<int>(sizeof record.SN), record.SN);
  LogMessage(1, " Born month = %d", record.BornMonth);
  LogMessage(1, " Born day = %d", record.BornDay);
  LogMessage(1, " Born year = %d", record.BornYear);
  return true;
}

}  // namespace pw::engine::nvm
