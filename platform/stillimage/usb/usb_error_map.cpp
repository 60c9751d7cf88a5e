// Tables from libusb's results and speeds to the device layer's.
#include "usb_error_map.h"

#include <libusb.h>
#include <utility>

#include "platform/win_error.h"

namespace pw::platform::stillimage::usb {

namespace {

constexpr std::pair<int, std::uint32_t> kErrorTable[] = {
    {LIBUSB_SUCCESS, win::ERROR_SUCCESS},
    {LIBUSB_ERROR_IO, win::ERROR_GEN_FAILURE},
    {LIBUSB_ERROR_INVALID_PARAM, win::ERROR_INVALID_PARAMETER},
    {LIBUSB_ERROR_ACCESS, win::ERROR_ACCESS_DENIED},
    {LIBUSB_ERROR_NO_DEVICE, win::ERROR_DEVICE_NOT_CONNECTED},
    {LIBUSB_ERROR_NOT_FOUND, win::ERROR_DEVICE_NOT_CONNECTED},
    {LIBUSB_ERROR_BUSY, win::ERROR_BUSY},
    {LIBUSB_ERROR_TIMEOUT, win::ERROR_SEM_TIMEOUT},
    // The device sent more than was asked for: it broke the exchange.
    {LIBUSB_ERROR_OVERFLOW, win::ERROR_GEN_FAILURE},
    // A stalled pipe is what the still-image driver reports as a general failure.
    {LIBUSB_ERROR_PIPE, win::ERROR_GEN_FAILURE},
    {LIBUSB_ERROR_INTERRUPTED, win::ERROR_OPERATION_ABORTED},
    {LIBUSB_ERROR_NO_MEM, win::ERROR_NOT_ENOUGH_MEMORY},
    {LIBUSB_ERROR_NOT_SUPPORTED, win::ERROR_NOT_SUPPORTED},
    {LIBUSB_ERROR_OTHER, win::ERROR_GEN_FAILURE},
};

constexpr std::pair<int, std::uint32_t> kTransferTable[] = {
    {LIBUSB_TRANSFER_COMPLETED, win::ERROR_SUCCESS},
    {LIBUSB_TRANSFER_ERROR, win::ERROR_GEN_FAILURE},
    {LIBUSB_TRANSFER_TIMED_OUT, win::ERROR_SEM_TIMEOUT},
    {LIBUSB_TRANSFER_CANCELLED, win::ERROR_OPERATION_ABORTED},
    {LIBUSB_TRANSFER_STALL, win::ERROR_GEN_FAILURE},
    {LIBUSB_TRANSFER_NO_DEVICE, win::ERROR_DEVICE_NOT_CONNECTED},
    {LIBUSB_TRANSFER_OVERFLOW, win::ERROR_GEN_FAILURE},
};

// Faster than high speed has no code of its own in the hub's view that the
// stack reads; such a device is reported as Super, which readers that know only
// three codes treat as at least high speed. An unknown speed reads as full speed,
// the slowest that a scanner of this kind runs at, so that readers split large
// transfers rather than trust a speed that was never measured.
constexpr std::pair<int, UsbSpeed> kSpeedTable[] = {
    {LIBUSB_SPEED_UNKNOWN, UsbSpeed::Full},
    {LIBUSB_SPEED_LOW, UsbSpeed::Low},
    {LIBUSB_SPEED_FULL, UsbSpeed::Full},
    {LIBUSB_SPEED_HIGH, UsbSpeed::High},
    {LIBUSB_SPEED_SUPER, UsbSpeed::Super},
    {LIBUSB_SPEED_SUPER_PLUS, UsbSpeed::Super},
};

}  // namespace

std::uint32_t LibusbErrorToWin(int libusb_error) {
  for (const auto& [from, to] : kErrorTable) {
    if (from == libusb_error) return to;
  }
  return libusb_error > 0 ? win::ERROR_SUCCESS : win::ERROR_GEN_FAILURE;
}

std::uint32_t TransferStatusToWin(int transfer_status) {
  for (const auto& [from, to] : kTransferTable) {
    if (from == transfer_status) return to;
  }
  return win::ERROR_GEN_FAILURE;
}

UsbSpeed SpeedFromLibusb(int libusb_speed) {
  for (const auto& [from, to] : kSpeedTable) {
    if (from == libusb_speed) return to;
  }
  // Newer libusb speeds are all faster than super speed.
  return libusb_speed > LIBUSB_SPEED_SUPER_PLUS ? UsbSpeed::Super : UsbSpeed::Full;
}

}  // namespace pw::platform::stillimage::usb
