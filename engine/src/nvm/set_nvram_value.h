// SetNVRAMValue's tagged updates of NVMData fields and endorser NVM ranges.
#pragma once

#include <cstdint>
#include <optional>

#include "nvm/nvm_device.h"

namespace pw::engine::nvm {

enum class NvramTagAction {
  ZeroRecord,     // write an all-zero record
  ReadCopyWrite,  // read the record, copy the buffer over one field range, write
  WholeRecord,    // the buffer is the record
  EndorserNumber, // endorser: one uint32, exactly 4 bytes
  EndorserBytes,  // endorser: the bytes as they are, exactly `size`
  EndorserWords,  // endorser: three uint16
};

struct NvramTag {
  std::uint16_t tag;
  NvramTagAction action;
  std::uint32_t offset;  // in NVMData, or in the endorser NVM
  std::uint32_t size;    // the room from there
  std::uint16_t qualifier;
};

// The row of `tag`; none for tags that change nothing (17 and above).
std::optional<NvramTag> FindNvramTag(std::uint16_t tag);

// The update. Values in `buffer` are in host order. A size that does not fit
// the field is refused with 151/2005 before any device I/O; other failures
// carry the transport's error.
bool SetNvramValue(const NvmDevice& device, const std::uint8_t* buffer, std::uint32_t size, std::uint16_t tag);

}  // namespace pw::engine::nvm
