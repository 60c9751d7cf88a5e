// The model capabilities that decide what the small device functions do.
#pragma once

#include <cstdint>

namespace pw::engine::device_functions {

// Raw-data control replaces shading and flash transfers (SendRawDataControl sets the mode from it).
inline constexpr std::uint32_t kCapabilityRawDataMode = 37;
// The device keeps a clock (SendDateTime).
inline constexpr std::uint32_t kCapabilityDateTime = 59;
// The device answers scan-to test requests (ScanToTestCommand, ReadScanToTestData).
inline constexpr std::uint32_t kCapabilityScanToTest = 60;

}  // namespace pw::engine::device_functions
