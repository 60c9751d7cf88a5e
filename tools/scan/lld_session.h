// A duplex feeder batch through the low-level driver's Control and Read, as the HAL drives it.
#pragma once

#include <filesystem>
#include <string>

#include "scan_session.h"

namespace pw::scan {

// Plays the HAL's part for the device (its device-online event, created and
// held with signal rights for this account alone), binds libPW5150LD.so by its
// file, opens and locks the scanner, sends current settings with the feeder as
// the only document source, and reads until the driver reports the end of the
// job. A read that failed because the lamp warms up is repeated as LampWait says.
// Pages are built from each image's metadata (Width, BytesPerLine, Length,
// Side, Page). The driver must find the scanner installed at `device_path`.
BatchResult ScanBatchThroughLld(const std::filesystem::path& lld_library, const std::string& device_path,
                                const ScanSettings& settings, StripSink& sink,
                                const ReadProgress& progress = {});

}  // namespace pw::scan
