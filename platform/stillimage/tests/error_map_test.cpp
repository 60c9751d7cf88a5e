// Error and speed tables of the device layer's backends.
#include <gtest/gtest.h>

#include <cerrno>
#include <libusb.h>

#include "platform/stillimage/device_error.h"
#include "platform/win_error.h"
#include "usb/usb_error_map.h"

namespace pw::platform::stillimage {
namespace {

// The three errors that mean the peer has gone (EPIPE, ECONNRESET, ECONNREFUSED) all map to
// ERROR_DEVICE_NOT_CONNECTED. Values outside the table, such as 12345, fall back to
// ERROR_GEN_FAILURE.
TEST(ErrorMapTest, Errno) {
  const std::pair<int, std::uint32_t> cases[] = {
      {0, win::ERROR_SUCCESS},
      {ETIMEDOUT, win::ERROR_SEM_TIMEOUT},
      {EPIPE, win::ERROR_DEVICE_NOT_CONNECTED},
      {ECONNRESET, win::ERROR_DEVICE_NOT_CONNECTED},
      {ECONNREFUSED, win::ERROR_DEVICE_NOT_CONNECTED},
      {ECANCELED, win::ERROR_OPERATION_ABORTED},
      {EACCES, win::ERROR_ACCESS_DENIED},
      {EBUSY, win::ERROR_BUSY},
      {ENOMEM, win::ERROR_NOT_ENOUGH_MEMORY},
      {EIO, win::ERROR_GEN_FAILURE},
      {12345, win::ERROR_GEN_FAILURE},
  };
  for (const auto& [error, expected] : cases) EXPECT_EQ(ErrnoToWinError(error), expected) << error;
}

// Positive results are byte counts and count as success. LIBUSB_ERROR_NOT_FOUND is treated like a
// device that has gone, while a stall (PIPE), I/O errors and overflow all become
// ERROR_GEN_FAILURE. An unknown negative value, such as -1000, does too.
TEST(ErrorMapTest, LibusbResults) {
  const std::pair<int, std::uint32_t> cases[] = {
      {LIBUSB_SUCCESS, win::ERROR_SUCCESS},
      {512, win::ERROR_SUCCESS},  // a byte count
      {LIBUSB_ERROR_TIMEOUT, win::ERROR_SEM_TIMEOUT},
      {LIBUSB_ERROR_NO_DEVICE, win::ERROR_DEVICE_NOT_CONNECTED},
      {LIBUSB_ERROR_NOT_FOUND, win::ERROR_DEVICE_NOT_CONNECTED},
      {LIBUSB_ERROR_PIPE, win::ERROR_GEN_FAILURE},
      {LIBUSB_ERROR_IO, win::ERROR_GEN_FAILURE},
      {LIBUSB_ERROR_OVERFLOW, win::ERROR_GEN_FAILURE},
      {LIBUSB_ERROR_ACCESS, win::ERROR_ACCESS_DENIED},
      {LIBUSB_ERROR_BUSY, win::ERROR_BUSY},
      {LIBUSB_ERROR_INTERRUPTED, win::ERROR_OPERATION_ABORTED},
      {LIBUSB_ERROR_NO_MEM, win::ERROR_NOT_ENOUGH_MEMORY},
      {LIBUSB_ERROR_INVALID_PARAM, win::ERROR_INVALID_PARAMETER},
      {LIBUSB_ERROR_NOT_SUPPORTED, win::ERROR_NOT_SUPPORTED},
      {LIBUSB_ERROR_OTHER, win::ERROR_GEN_FAILURE},
      {-1000, win::ERROR_GEN_FAILURE},
  };
  for (const auto& [error, expected] : cases) EXPECT_EQ(usb::LibusbErrorToWin(error), expected) << error;
}

// A stall, an overflow and a general transfer error all merge into ERROR_GEN_FAILURE, and a
// cancelled transfer reads as an aborted operation.
TEST(ErrorMapTest, TransferStatus) {
  const std::pair<int, std::uint32_t> cases[] = {
      {LIBUSB_TRANSFER_COMPLETED, win::ERROR_SUCCESS},
      {LIBUSB_TRANSFER_TIMED_OUT, win::ERROR_SEM_TIMEOUT},
      {LIBUSB_TRANSFER_CANCELLED, win::ERROR_OPERATION_ABORTED},
      {LIBUSB_TRANSFER_STALL, win::ERROR_GEN_FAILURE},
      {LIBUSB_TRANSFER_NO_DEVICE, win::ERROR_DEVICE_NOT_CONNECTED},
      {LIBUSB_TRANSFER_OVERFLOW, win::ERROR_GEN_FAILURE},
      {LIBUSB_TRANSFER_ERROR, win::ERROR_GEN_FAILURE},
  };
  for (const auto& [status, expected] : cases) EXPECT_EQ(usb::TransferStatusToWin(status), expected) << status;
}

// Super-plus and anything above it fold into Super, while an unknown speed is reported as Full.
TEST(ErrorMapTest, Speed) {
  const std::pair<int, UsbSpeed> cases[] = {
      {LIBUSB_SPEED_LOW, UsbSpeed::Low},     {LIBUSB_SPEED_FULL, UsbSpeed::Full},
      {LIBUSB_SPEED_HIGH, UsbSpeed::High},   {LIBUSB_SPEED_SUPER, UsbSpeed::Super},
      {LIBUSB_SPEED_SUPER_PLUS, UsbSpeed::Super}, {LIBUSB_SPEED_UNKNOWN, UsbSpeed::Full},
      {LIBUSB_SPEED_SUPER_PLUS + 1, UsbSpeed::Super},
  };
  for (const auto& [speed, expected] : cases) EXPECT_EQ(usb::SpeedFromLibusb(speed), expected) << speed;
}

}  // namespace
}  // namespace pw::platform::stillimage
