// The still-image device list stand-in.
#include "devices/sti_device_list.h"

#include <cstdlib>

#include "platform/stillimage/device_enumerator.h"
#include "platform/win_error.h"

namespace pw::isis {

std::optional<std::vector<StiDeviceRecord>> GetStiDeviceList() {
  const stillimage::Enumeration found = stillimage::EnumerateDeviceInterfaces(stillimage::Which::Present);
  // ERROR_FILE_NOT_FOUND is taken as no devices, which gives an empty list rather than nullopt.
  if (found.error != win::ERROR_SUCCESS && found.error != win::ERROR_FILE_NOT_FOUND) return std::nullopt;
  std::vector<StiDeviceRecord> records;
  for (const auto& device : found.devices) {
    // atoi reads the leading digits of the instance, and the result is 0 when there are none.
    // PortNumber in device_list.cpp reads these same digits back out of the port name.
    records.push_back({device.friendly_name, "\\\\.\\Usbscan" + std::to_string(std::atoi(device.instance.c_str()))});
  }
  return records;
}

}  // namespace pw::isis
