// Network value transfers.
#include "device_functions/network_value.h"
#include "host/wire_words.h"

#include <cstring>

#include "debug_log/debug_log.h"
#include "device_functions/device_function.h"
#include "nvm/locked_transfer.h"
#include "nvm/wire_fields.h"
#include "pw5150/device_functions.h"
#include "transport/data_types.h"

namespace pw::engine::device_functions {

namespace {
constexpr std::uint32_t kNumberSize = 4;
}  // namespace

bool WriteNetworkValueTo(IoObject& io, std::uint16_t type, std::uint32_t length, const std::uint8_t* data) {
  LogMessage(1, "  Type %x, Legnth %d", type, static_cast<int>(length));
  if (type != pw5150::kNetworkValueNumber) {
    return nvm::LockedSendOrRecord(io, data, length, data_type::kNetworkValue, type);
  }
  if (length < kNumberSize) {
    // Fewer bytes than the number has: reading on would leave the caller's buffer.
    SetStatusPair(kPairParameter);
    return false;
  }
  std::uint32_t host = 0;
  std::memcpy(&host, data, kNumberSize);
  std::uint8_t wire[kNumberSize];
  PutBe32(wire, host);
  // Only the 4 bytes of the number exist; a longer length sends no more.
  return nvm::LockedSendOrRecord(io, wire, kNumberSize, data_type::kNetworkValue, type);
}

bool ReadNetworkValueFrom(IoObject& io, std::uint16_t type, std::uint32_t length, std::uint8_t* buffer) {
  LogMessage(1, "  Type %x, Legnth %d", type, static_cast<int>(length));
  if (!nvm::LockedReadOrRecord(io, buffer, length, data_type::kNetworkValue, type)) return false;
  if (type == pw5150::kNetworkValueNumber && length >= kNumberSize) {
    const nvm::WireField number[] = {{0, kNumberSize}};
    nvm::SwapWireFields(buffer, number);
  }
  return true;
}

}  // namespace pw::engine::device_functions
