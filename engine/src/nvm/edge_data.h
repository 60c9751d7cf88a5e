// SendEdgeData: one scan method's edge offsets into NVMData.
#pragma once

#include <cstdint>

#include "nvm/nvm_device.h"
#include "pw5150/nvm_data.h"

namespace pw::engine::nvm {

// The scan methods that own an edge pair.
inline constexpr std::uint8_t kScanMethodFlatbed = 0;
inline constexpr std::uint8_t kScanMethodAdfFront = 1;
inline constexpr std::uint8_t kScanMethodAdfRear = 5;

// False without touching the status pair for a scan method that owns no edge
// pair; other failures are recorded.
bool SendEdge(const NvmDevice& device, const pw5150::EdgeData& edge, std::uint8_t scan_method);

}  // namespace pw::engine::nvm
