// A duplex feeder batch through the HAL interface of the in-process HAL, as the HAL's clients drive it.
#pragma once

#include "hal/kelhal.h"
#include "platform/com/guid.h"
#include "scan_session.h"

namespace pw::scan {

// Connects `hal` to the service coclass `service` (code 14), locks the scanner,
// sends current settings with the feeder as the only document source (codes 6
// and 8) and reads image by image into raster blocks of this process until the
// service reports the end of the job; unlocks and sends code 15 on every way
// out. Pages are built from the blocks and from the metadata record's last
// Result (Width, BytesPerLine, Length, Side, Page). A read that failed because
// the lamp warms up is repeated as LampWait says.
BatchResult ScanBatchThroughHal(hal::IKELHAL& hal, const com::CLSID& service, const ScanSettings& settings,
                                StripSink& sink, const ReadProgress& progress = {});
// The same with whole pages.
BatchResult ScanBatchThroughHal(hal::IKELHAL& hal, const com::CLSID& service, const ScanSettings& settings,
                                const PageSink& sink, const ReadProgress& progress = {});

}  // namespace pw::scan
