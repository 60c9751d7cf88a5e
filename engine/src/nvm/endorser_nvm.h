// The endorser unit's NVM: writes of one range and the read of the whole record.
//
// Both go through the transport's endorser channel; a transport without an
// endorser answers them without device I/O (the read gives zeros).
#pragma once

#include <cstdint>

#include "pw5150/nvm_data.h"

namespace pw::engine {
class IoObject;
}  // namespace pw::engine

namespace pw::engine::nvm {

inline constexpr std::uint8_t kEndorserNvmWrite = 0xD1;
inline constexpr std::uint32_t kEndorserWriteHeader = 8;  // offset and size, big-endian
// The largest range one write carries: its length byte holds size + 8.
inline constexpr std::uint32_t kEndorserMaxWrite = 255 - kEndorserWriteHeader;

// Sends `size` bytes (already in wire order) for endorser NVM `offset` under the
// lock; a failure is recorded in the status pair.
bool WriteEndorserNVRAMInternal(IoObject& io, std::uint32_t offset, std::uint32_t size, const std::uint8_t* data,
                                std::uint16_t qualifier);

// Reads the record under the lock, converts its numbers and logs them; a
// failure is recorded in the status pair.
bool ReadEndorserNvm(IoObject& io, pw5150::EndorserNVMData& record);

}  // namespace pw::engine::nvm
