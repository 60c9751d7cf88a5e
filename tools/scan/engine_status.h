// The engine's status pair as the scan client reads it after a failed call, and how it tells the user.
#pragma once

#include <cstdint>
#include <string>

#include "engine_binding.h"

namespace pw::scan {

// What every way of scanning tells of a scanner another program holds.
inline constexpr const char* kScannerInUse =
    "the scanner is in use by another program: wait for it to finish and scan again";
// The engine's error number for it.
inline constexpr std::uint32_t kScannerInUseError = 2000;

struct EngineStatus {
  std::uint8_t status = 0;  // the exported status byte
  std::uint32_t error = 0;  // the engine error number
};

// GetScannerStatus and GetScannerStatusEx: the last failure, or the message the
// read side forwarded when no failure is recorded.
EngineStatus ReadEngineStatus(const EngineExports& engine);

// "paper jam (status 103, error 2013)"; numbers alone for errors a feeder scan
// does not expect.
std::string DescribeStatus(const EngineStatus& status);

// Whether the pair may stand for a scanner that left the bus (the transport's
// failures): the caller then asks the device layer.
bool MayMeanDisconnected(const EngineStatus& status);
// What the user reads for a scanner that left the bus during the scan.
std::string DescribeDisconnect(const EngineStatus& status);

}  // namespace pw::scan
