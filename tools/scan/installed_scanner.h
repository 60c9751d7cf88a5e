// The installed scanner a scan names (--device SERIAL, or the only one with --installed), found through the device layer.
#pragma once

#include <string>

#include "platform/com/guid.h"
#include "platform/stillimage/device_enumerator.h"

namespace pw::scan {

// The installed scanner with this serial (any letter case of the serial is
// not enough: serials compare exactly), or the only installed scanner when
// `serial` is empty. Throws std::runtime_error with a message for the user when
// nothing is installed, the serial is not among the installed scanners, several
// are installed and none is named, or the scanner is installed but not attached
// (a USB scanner unplugged, a simulated one whose pw5150-simd is not running).
stillimage::DeviceInterface FindInstalledScanner(const std::string& serial);

// Why the HAL service copy of coclass `service` finds its scanner offline, for
// the user: the installed scanner whose key holds that coclass has no set
// device-online event, which only a copy running as a service makes. Names the
// scanner and what brings it online: attaching it, or starting the copy as a
// service. Empty when the scanner counts as online or no installed scanner
// holds the coclass.
std::string OfflineToServiceCopy(const com::CLSID& service);

}  // namespace pw::scan
