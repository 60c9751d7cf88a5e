// libusb results and speeds as the device layer reports them.
#pragma once

#include <cstdint>

#include "platform/stillimage/device_file.h"

namespace pw::platform::stillimage::usb {

// A libusb_error value (0 or negative) as a Windows error code.
std::uint32_t LibusbErrorToWin(int libusb_error);
// A libusb_transfer_status value as a Windows error code.
std::uint32_t TransferStatusToWin(int transfer_status);
// A libusb_speed value as the hub's speed code.
UsbSpeed SpeedFromLibusb(int libusb_speed);

}  // namespace pw::platform::stillimage::usb
