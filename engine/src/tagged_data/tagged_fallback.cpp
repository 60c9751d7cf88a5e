// The generic tagged transfer.
#include "tagged_data/tagged_fallback.h"

#include <cstring>
#include <vector>

#include "device_session/engine_state.h"
#include "nvm/locked_transfer.h"
#include "status/status_pair.h"
#include "tagged_data/element_types.h"
#include "transport/io_object.h"

namespace pw::engine::tagged_data {

namespace {
constexpr std::size_t kFeatureByte = 128;
constexpr std::uint8_t kTaggedTransfers = 0x08;
}  // namespace

// Needs both an open transport and bit 0x08 of INQUIRY byte 128.
bool TaggedTransfersAvailable(IoObject* io) { return io && (Engine().inquiry[kFeatureByte] & kTaggedTransfers); }

void TaggedRead(IoObject* io, std::uint16_t tag, std::uint32_t data_type, std::uint8_t* data, std::uint32_t length) {
  // When unavailable, `data` is returned untouched.
  if (!TaggedTransfersAvailable(io)) return;
  if (!nvm::LockedRead(*io, data, length, kTaggedDataType, tag)) {
    // Whatever part of the reply arrived is no answer.
    if (length > 0) std::memset(data, 0, length);
    return;
  }
  // Conversion runs only after a successful read of all `length` bytes.
  ConvertElements(data, length, data_type);
}

bool TaggedSend(IoObject* io, std::uint16_t tag, std::uint32_t data_type, const std::uint8_t* data,
                std::uint32_t length) {
  // Unlike TaggedRead, a missing transport is reported in the status pair.
  if (!io) {
    SetStatusPair(kPairNotConnected);
    return false;
  }
  // The conversion works on this copy, so the caller's buffer keeps its own byte order.
  std::vector<std::uint8_t> wire(data, data + length);
  ConvertElements(wire.data(), length, data_type);
  return nvm::LockedSendOrRecord(*io, wire.data(), length, kTaggedDataType, tag);
}

}  // namespace pw::engine::tagged_data
