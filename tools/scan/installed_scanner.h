// The installed scanner a scan names (--device SERIAL, or the only one with --installed), found through the device layer.
#pragma once

#include <string>

#include "platform/stillimage/device_enumerator.h"

namespace pw::scan {

// The installed scanner with this serial (any letter case of the serial is
// not enough: serials compare exactly), or the only installed scanner when
// `serial` is empty. Throws std::runtime_error with a message for the user when
// nothing is installed, the serial is not among the installed scanners, several
// are installed and none is named, or the scanner is installed but not attached
// (a USB scanner unplugged, a simulated one whose pw5150-simd is not running).
stillimage::DeviceInterface FindInstalledScanner(const std::string& serial);

}  // namespace pw::scan
