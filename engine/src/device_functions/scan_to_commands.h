// The scan-to test transfers, on models that answer them.
#pragma once

#include <cstdint>

#include "device_functions/device_function.h"

namespace pw::engine::device_functions {

// READ 0xA8 of the 36-byte test command, its first uint32 in host order. A model
// without the scan-to test skips it (true, no transfer, the buffer untouched).
bool ReadScanToCommand(const Device& device, std::uint8_t* command);
// READ 0xA9 of `size` bytes of test data; skipped the same way.
bool ReadScanToData(const Device& device, std::uint32_t size, std::uint8_t* buffer);

}  // namespace pw::engine::device_functions
