// Reading the hub's view of an installed device's port.
#include "platform/stillimage/hub_port.h"
#include "platform/text.h"

#include <algorithm>
#include <memory>

#include "platform/stillimage/device_enumerator.h"
#include "platform/win_error.h"

namespace pw::platform::stillimage {

// Searches every installed device, absent ones included. The driver key must match ignoring case
// and both ids exactly. The first match is opened by its path, which OpenDeviceFile looks up
// again, and asked for its port.
std::uint32_t QueryHubPort(std::uint16_t vendor_id, std::uint16_t product_id, std::string_view driver_key,
                           PortInfo& info) {
  const Enumeration installed = EnumerateDeviceInterfaces(Which::All);
  for (const DeviceInterface& device : installed.devices) {
    if (!platform::EqualsIgnoringCase(device.driver_key, driver_key) || device.address.vendor_id != vendor_id ||
        device.address.product_id != product_id) {
      continue;
    }
    std::unique_ptr<DeviceFile> file;
    // Any non-zero open error is returned as it is.
    if (const std::uint32_t error = OpenDeviceFile(device.path, file)) return error;
    return file->GetPortInfo(info);
  }
  // Also reached when the enumeration itself failed, since its error is not checked.
  return win::ERROR_FILE_NOT_FOUND;
}

}  // namespace pw::platform::stillimage
