// What the scan client prints of the engine's view of the scanner: the device list, identity, counters and status.
#pragma once

#include "engine_binding.h"

namespace pw::scan {

// The scanners the engine lists (after InitializeDriver); throws EngineCallError.
void PrintDeviceList(const EngineExports& engine);
// Identity, NVRAM counters and the status pair of the open scanner; throws EngineCallError.
void PrintScannerReport(const EngineExports& engine);

}  // namespace pw::scan
