// Opening a device file: the installed device's backend decides what carries it.
#include "platform/stillimage/device_file.h"

#include "platform/stillimage/device_enumerator.h"
#include "platform/win_error.h"
#include "sim/sim_device_file.h"
#include "usb/usb_device_file.h"

namespace pw::platform::stillimage {

// The path must match an installed instance's SymbolicName, ignoring case. That instance's backend
// then chooses the file type, and file is filled by the backend's Open.
std::uint32_t OpenDeviceFile(std::string_view path, std::unique_ptr<DeviceFile>& file) {
  DeviceInterface device;
  if (!FindDeviceInterface(path, device)) return win::ERROR_FILE_NOT_FOUND;
  switch (device.backend) {
    case Backend::Simulator:
      // The caller's path text is passed on as given, not the spelling stored in the key.
      return sim::SimDeviceFile::Open(std::string(path), device.address, wire::SocketPath(device.address.serial),
                                      file);
    case Backend::Libusb:
      return usb::UsbDeviceFile::Open(std::string(path), device.address, file);
  }
  // Reached only for a backend value outside the enum.
  return win::ERROR_FILE_NOT_FOUND;
}

}  // namespace pw::platform::stillimage
