// Bulk, control, port and interrupt transfers with a real scanner.
#include "usb_device_file.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <libusb.h>

#include "platform/win_error.h"
#include "usb_error_map.h"

namespace pw::platform::stillimage::usb {

namespace {

// Bounds the control data so that its size fits the 16-bit length passed to
// libusb_control_transfer.
constexpr std::size_t kMaxControlData = 4096;

// Runs inside libusb event handling. It sets the flag that libusb_handle_events_timeout_completed
// in ReadInterrupt watches.
void LIBUSB_CALL MarkCompleted(libusb_transfer* transfer) {
  *static_cast<int*>(transfer->user_data) = 1;
}

// Allocated with no isochronous packets. The allocation can fail, and the result is checked where
// it is used.
struct TransferHolder {
  libusb_transfer* transfer = libusb_alloc_transfer(0);
  ~TransferHolder() {
    if (transfer != nullptr) libusb_free_transfer(transfer);
  }
};

}  // namespace

// Every file of one address shares the UsbDevice cached by Get. The file claims nothing until its
// first transfer.
std::uint32_t UsbDeviceFile::Open(std::string path, const UsbAddress& address, std::unique_ptr<DeviceFile>& file) {
  std::shared_ptr<UsbDevice> device;
  if (const std::uint32_t error = UsbDevice::Get(address, device)) return error;
  file = std::make_unique<UsbDeviceFile>(Token(), std::move(path), std::move(device));
  return win::ERROR_SUCCESS;
}

// A read still waiting in ReadInterrupt is cancelled and returns ERROR_OPERATION_ABORTED.
UsbDeviceFile::~UsbDeviceFile() { CancelInterrupt(); }

std::uint32_t UsbDeviceFile::Result(int libusb_error) {
  if (libusb_error == LIBUSB_ERROR_NO_DEVICE) device_->MarkGone();
  return LibusbErrorToWin(libusb_error);
}

std::uint32_t UsbDeviceFile::Write(std::span<const std::uint8_t> data, std::size_t& written) {
  written = 0;
  if (data.size() > kMaxTransfer) return win::ERROR_INVALID_PARAMETER;
  // Once acquired, the claim stays with this file until it is destroyed. Later calls find it held
  // and return 0 at once.
  if (const std::uint32_t error = claim_.Acquire(*device_)) return error;
  int transferred = 0;
  const int error = libusb_bulk_transfer(device_->handle(), device_->bulk_out(), const_cast<std::uint8_t*>(data.data()),
                                         static_cast<int>(data.size()), &transferred, WriteTimeoutMs());
  // libusb reports a partial count even when the transfer ends in an error such as a timeout, so
  // written shows what went out despite a failing result.
  written = transferred > 0 ? static_cast<std::size_t>(transferred) : 0;
  return Result(error);
}

std::uint32_t UsbDeviceFile::Read(std::span<std::uint8_t> buffer, std::size_t& received) {
  received = 0;
  if (buffer.size() > kMaxTransfer) return win::ERROR_INVALID_PARAMETER;
  if (const std::uint32_t error = claim_.Acquire(*device_)) return error;
  int transferred = 0;
  const int error = libusb_bulk_transfer(device_->handle(), device_->bulk_in(), buffer.data(),
                                         static_cast<int>(buffer.size()), &transferred, ReadTimeoutMs());
  // A count larger than the buffer is not passed on, and received then stays 0.
  if (transferred > 0 && static_cast<std::size_t>(transferred) <= buffer.size()) {
    received = static_cast<std::size_t>(transferred);
  }
  return Result(error);
}

std::uint32_t UsbDeviceFile::GetDeviceDescriptor(DeviceDescriptor& descriptor) {
  descriptor = device_->descriptor();
  return win::ERROR_SUCCESS;
}

std::uint32_t UsbDeviceFile::Control(const ControlSetup& setup, std::span<std::uint8_t> data,
                                     std::size_t& transferred) {
  transferred = 0;
  if (data.size() > kMaxControlData) return win::ERROR_INVALID_PARAMETER;
  if (const std::uint32_t error = claim_.Acquire(*device_)) return error;
  // The buffer serves for either direction, as request_type chooses. The write timeout applies
  // both ways.
  const int result = libusb_control_transfer(device_->handle(), setup.request_type, setup.request, setup.value,
                                             setup.index, data.data(), static_cast<std::uint16_t>(data.size()),
                                             WriteTimeoutMs());
  // A non-negative result is the byte count, clamped to the buffer size.
  if (result < 0) return Result(result);
  transferred = static_cast<std::size_t>(result) <= data.size() ? static_cast<std::size_t>(result) : data.size();
  return win::ERROR_SUCCESS;
}

std::uint32_t UsbDeviceFile::GetPortInfo(PortInfo& info) {
  info.speed = device_->speed();
  info.serial = device_->serial();
  // A device that left the bus answers no request; ask it something harmless.
  int configuration = 0;
  // Only LIBUSB_ERROR_NO_DEVICE reads as disconnected. Success or any other error leaves connected
  // true.
  info.connected = libusb_get_configuration(device_->handle(), &configuration) != LIBUSB_ERROR_NO_DEVICE;
  return win::ERROR_SUCCESS;
}

std::uint32_t UsbDeviceFile::ReadInterrupt(InterruptReport& report, std::uint32_t timeout_ms) {
  if (device_->interrupt_in() == 0) return win::ERROR_NOT_SUPPORTED;
  // The claim is held only while waiting, so that a button poll does not keep
  // other processes from the scanner between polls.
  ClaimHolder wait_claim;
  if (!claim_.held()) {
    // The claim wait is capped at the smaller of the read timeout and kClaimWaitMs. For example, a
    // 100 ms read waits at most 100 ms for the claim.
    const std::uint32_t error = wait_claim.Acquire(*device_, std::min(timeout_ms, kClaimWaitMs));
    // Another process is using the scanner: no report for us this time.
    if (error == win::ERROR_BUSY) return win::ERROR_SEM_TIMEOUT;
    if (error) return error;
  }
  TransferHolder holder;
  if (holder.transfer == nullptr) return win::ERROR_NOT_ENOUGH_MEMORY;
  InterruptReport received{};
  int completed = 0;
  // kWaitForever becomes libusb's timeout 0, which means no limit. Success requires filling the
  // whole report.
  libusb_fill_interrupt_transfer(holder.transfer, device_->handle(), device_->interrupt_in(), received.data(),
                                 static_cast<int>(received.size()), MarkCompleted, &completed,
                                 timeout_ms == kWaitForever ? 0 : timeout_ms);
  {
    std::lock_guard lock(interrupt_mutex_);
    // Published only after the submit succeeds, so CancelInterrupt can reach only a live transfer.
    // Resetting interrupt_cancelled_ stops an earlier cancel from marking this read.
    if (interrupt_transfer_ != nullptr) return win::ERROR_BUSY;  // one waiter per file
    if (const int error = libusb_submit_transfer(holder.transfer)) return Result(error);
    interrupt_transfer_ = holder.transfer;
    interrupt_cancelled_ = false;
  }
  // Event handling drives the completion, in one-second ticks. After an event-handling error the
  // transfer is cancelled, and the loop runs on until the callback reports that cancel.
  while (completed == 0) {
    timeval tick{1, 0};
    const int error = libusb_handle_events_timeout_completed(Context(), &tick, &completed);
    if (error != LIBUSB_SUCCESS && error != LIBUSB_ERROR_INTERRUPTED && completed == 0) {
      libusb_cancel_transfer(holder.transfer);
    }
  }
  std::lock_guard lock(interrupt_mutex_);
  // Cleared under the lock before the holder frees the transfer, so CancelInterrupt no longer
  // touches it.
  interrupt_transfer_ = nullptr;
  const int status = holder.transfer->status;
  if (status == LIBUSB_TRANSFER_COMPLETED) {
    // A short report counts as a failure.
    if (holder.transfer->actual_length != static_cast<int>(received.size())) return win::ERROR_GEN_FAILURE;
    report = received;
    return win::ERROR_SUCCESS;
  }
  if (status == LIBUSB_TRANSFER_CANCELLED && interrupt_cancelled_) return win::ERROR_OPERATION_ABORTED;
  if (status == LIBUSB_TRANSFER_NO_DEVICE) device_->MarkGone();
  return TransferStatusToWin(status);
}

void UsbDeviceFile::CancelInterrupt() {
  std::lock_guard lock(interrupt_mutex_);
  if (interrupt_transfer_ == nullptr) return;
  interrupt_cancelled_ = true;
  libusb_cancel_transfer(interrupt_transfer_);
}

}  // namespace pw::platform::stillimage::usb
