// The hub's view of an installed device's port, found the way the USB hubs are walked.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/layer_namespaces.h"
#include "platform/stillimage/device_file.h"

namespace pw::platform::stillimage {

// The port of the installed device whose driver key name equals `driver_key`
// (letter case ignored, e.g. "{6bdd1fc6-810f-11d0-bec7-08002be2092f}\0000") and
// whose path carries these vendor and product ids. ERROR_FILE_NOT_FOUND when no
// installed device fits, ERROR_DEVICE_NOT_CONNECTED when it is not attached.
std::uint32_t QueryHubPort(std::uint16_t vendor_id, std::uint16_t product_id, std::string_view driver_key,
                           PortInfo& info);

}  // namespace pw::platform::stillimage
