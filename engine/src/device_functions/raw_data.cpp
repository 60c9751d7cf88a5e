// Raw-data transfers.
#include "device_functions/raw_data.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>

#include "device_functions/raw_data_state.h"
#include "device_functions/shading_blocks.h"
#include "device_session/engine_state.h"
#include "imaging/chain/image_process_chain.h"
#include "nvm/locked_transfer.h"
#include "nvm/wire_fields.h"
#include "transport/data_types.h"
#include "transport/io_object.h"

namespace pw::engine::device_functions {

namespace {

// The reply's five 2-byte numbers at offsets 0 through 8; the command block swaps only its leading
// 2-byte control word.
constexpr nvm::WireField kReplyNumbers[] = {{0, 2}, {2, 2}, {4, 2}, {6, 2}, {8, 2}};
constexpr nvm::WireField kControlWord[] = {{0, 2}};

constexpr std::size_t kPlanarUnitByte = 94;
constexpr std::uint8_t kPlanarUnit = 0x40;
constexpr std::size_t kCommandSourceByte = 8;
constexpr std::uint8_t kSensorPlanes = 4;
constexpr std::size_t kCommandLinesByte = 10;

// True only when INQUIRY byte 94 has bit 0x40 and byte 8 of the last kept command is 4. It
// therefore depends on the most recent SendControlRawDataTo.
bool PacksSensorPlanes() {
  return (Engine().inquiry[kPlanarUnitByte] & kPlanarUnit) && RawData().command[kCommandSourceByte] == kSensorPlanes;
}

}  // namespace

bool SendControlRawDataTo(IoObject& io, const std::uint8_t* block, std::uint8_t* reply) {
  RawDataState& state = RawData();
  // The kept copy is swapped in place, so state.command holds bytes 0..1 in wire order; bytes 8
  // and 10, read later, are unaffected.
  std::memcpy(state.command.data(), block, state.command.size());
  nvm::SwapWireFields(state.command.data(), kControlWord);
  // One lock covers both the SEND and the READ, so the reply that is read answers this command.
  nvm::IoLockHold hold(io);
  if (!hold.ok() ||
      !io.Send(state.command.data(), static_cast<std::uint32_t>(state.command.size()), data_type::kRawDataControl, 0) ||
      !io.Read(state.reply.data(), static_cast<std::uint32_t>(state.reply.size()), data_type::kRawDataAnswer,
               data_type::kDefaultQualifier, 0)) {
    return RecordTransportFailure(io);
  }
  // The kept reply is left in host order; ReplyPixelCount later reads its value 0 directly.
  nvm::SwapWireFields(state.reply.data(), kReplyNumbers);
  std::memcpy(reply, state.reply.data(), state.reply.size());
  return true;
}

bool RunShadingCalibration(IoObject& io, std::uint8_t mode) {
  RawDataState& state = RawData();
  RawDataCommand command = BuildShadingCommand(state.control, mode);
  // Raw-data mode goes through SendControlRawDataTo, which also replaces state.command and
  // state.reply; the device's reply lands in shading_reply.
  if (state.raw_mode) return SendControlRawDataTo(io, command.data(), state.shading_reply.data());

  // In this branch the command is swapped locally and never kept, so state.command still holds the
  // last SendControlRawData block.
  nvm::SwapWireFields(command.data(), kControlWord);
  const ShadingOffsetBlock offset = BuildShadingOffset(state.control.Offset);
  nvm::IoLockHold hold(io);
  if (!hold.ok() ||
      !io.Send(command.data(), static_cast<std::uint32_t>(command.size()), data_type::kRawDataControl, 0) ||
      !io.Send(offset.data(), static_cast<std::uint32_t>(offset.size()), data_type::kShadingControl, 0)) {
    return RecordTransportFailure(io);
  }
  return true;
}

bool ReadRawDataInto(IoObject& io, std::uint8_t* buffer, std::uint32_t size) {
  // A chain is created only when sensor planes must be packed; otherwise the raw bytes are
  // returned as read.
  std::optional<ImageProcessChain> chain;
  const std::uint32_t pixels = ReplyPixelCount(RawData().reply);
  if (PacksSensorPlanes()) {
    const std::uint32_t parameter = pixels;
    const StageListEntry stage{kStageQb316ColorPack, &parameter};
    chain.emplace();
    // A failed Create records the chain's own pair and returns before any transfer.
    if (!chain->Create(1, &stage)) {
      SetStatusPair({chain->Status(), chain->Error()});
      return false;
    }
  }

  nvm::IoLockHold hold(io);
  std::uint32_t delivered = 0;
  if (!hold.ok() || !io.ReadImage(buffer, nullptr, size, data_type::kRawImage, &delivered)) {
    return RecordTransportFailure(io);
  }
  if (chain) {
    // The planes of the lines the command asked for, never past the caller's buffer.
    const std::uint64_t planes = 3ull * RawData().command[kCommandLinesByte] * pixels;
    const auto input = static_cast<std::size_t>(std::min<std::uint64_t>(planes, size));
    ChainBlock output;
    if (!chain->ProcessBlock(buffer, input, output)) {
      SetStatusPair({chain->Status(), chain->Error()});
      return false;
    }
    // memmove, because the chain's output may overlap the buffer; the copy is clamped to size.
    if (output.size > 0) std::memmove(buffer, output.data, std::min<std::size_t>(output.size, size));
  }
  return true;
}

}  // namespace pw::engine::device_functions
