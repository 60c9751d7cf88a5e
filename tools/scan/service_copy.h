// The HAL service copy registered for an installed scanner, which its clients reach over the bus.
#pragma once

#include <optional>
#include <string>

#include "platform/com/guid.h"

namespace pw::scan {

// The coclass of the program copy registered for the device `instance`
// ("0000"): its device key names a HAL_CLSID whose class is registered as a
// local server. Nullopt when the scanner has no copy to go through. Throws
// std::runtime_error, for the user, when the class is registered for the
// copy of another instance: a scan through it would reach another scanner.
std::optional<com::CLSID> RegisteredServiceCopy(const std::string& instance);

}  // namespace pw::scan
