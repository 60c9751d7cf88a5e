// The README's scan through the in-process HAL: PW5150IP, D-Bus and the device's HAL service copy.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "platform/com/guid.h"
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

// Scans through the program copy of coclass `service` that is registered
// already, on the bus the stack uses ($PW5150_BUS_ADDRESS, else the system
// bus): the in-process HAL is created by its class, as its clients create it.
// This is the way in for an account that may not open the scanner itself
// while a service copy runs for it. `created` is told once the in-process
// HAL exists.
BatchResult ScanBatchThroughServiceCopy(const com::CLSID& service, const ScanSettings& settings, StripSink& sink,
                                        const ReadProgress& progress = {}, const std::function<void()>& created = {});

}  // namespace pw::scan
