// The OEM NVM block: its reads and writes, and the factory image InitializeNVM writes.
#pragma once

#include <cstdint>
#include <optional>

#include "nvm/nvm_device.h"
#include "pw5150/nvm_data.h"

namespace pw::engine::nvm {

inline constexpr std::uint16_t kOemBlockQualifier = 240;

// Without capability 56 both answer true without device I/O (the read leaves
// the block as it was). Failures are recorded in the status pair.
bool ReadQzBlock(const NvmDevice& device, pw5150::QZNVMBlock& block);
bool WriteQzBlock(const NvmDevice& device, const pw5150::QZNVMBlock& block);

struct QzFactoryFacts {
  std::uint16_t month, day, year;       // the local date
  const char* serial;                   // 14 bytes are taken
  const std::uint8_t* product;          // INQUIRY bytes 16..31
  std::optional<std::uint16_t> vendor_id, product_id;  // when the device was found on USB
};

// The factory image in host order; its checksum is the sum of bytes 0..158.
pw5150::QZNVMBlock BuildFactoryQzBlock(const QzFactoryFacts& facts);

}  // namespace pw::engine::nvm
