// The README's scan through the in-process HAL: PW5150IP, D-Bus and the device's HAL service copy.
#pragma once

#include <filesystem>
#include <string>

#include "scan_session.h"

namespace pw::scan {

// Makes and registers the HAL service copy of the installed device at
// `device_path`, registers the in-process HAL (`inproc_library`), installs the
// bus's local-server activator and scans through ScanBatchThroughHal with the
// device key's HAL_CLSID. The bus ($PW5150_BUS_ADDRESS) starts the copy. The
// buffer classes' server (`buffer_library`) is registered for both sides.
BatchResult ScanBatchThroughInProcessHal(const std::filesystem::path& inproc_library,
                                         const std::filesystem::path& buffer_library, const std::string& device_path,
                                         const ScanSettings& settings, StripSink& sink,
                                         const ReadProgress& progress = {});

}  // namespace pw::scan
