// One real scanner opened through libusb, shared by all device files of this process.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "platform/stillimage/device_enumerator.h"
#include "platform/stillimage/device_file.h"
#include "platform/stillimage/device_path.h"

struct libusb_context;
struct libusb_device_handle;

namespace pw::platform::stillimage::usb {

// The libusb context of this process; null when libusb cannot start (no USB here).
libusb_context* Context();

// Opening a device means enumerating the bus and reading its serial string, so
// the opened device stays in a per-process cache until it goes away; only the
// claim on its interface follows the device files (see device_file.h).
class UsbDevice {
 public:
  ~UsbDevice();
  UsbDevice(const UsbDevice&) = delete;
  UsbDevice& operator=(const UsbDevice&) = delete;

  // The cached device of this address, opened when it is not yet.
  static std::uint32_t Get(const UsbAddress& address, std::shared_ptr<UsbDevice>& device);
  // Whether a device of this address is on the bus (opens it when it can).
  static NodeStatus Probe(const UsbAddress& address);
  // Drops it from the cache once it has gone away, so the next Get finds it anew.
  void MarkGone();

  libusb_device_handle* handle() const { return handle_; }
  std::uint8_t bulk_in() const { return bulk_in_; }
  std::uint8_t bulk_out() const { return bulk_out_; }
  std::uint8_t interrupt_in() const { return interrupt_in_; }  // 0: none
  const DeviceDescriptor& descriptor() const { return descriptor_; }
  UsbSpeed speed() const { return speed_; }
  const std::u16string& serial() const { return serial_; }

  // Claims the interface for this process (counted); retries while another
  // process holds it, up to wait_ms.
  std::uint32_t Claim(std::uint32_t wait_ms = kClaimWaitMs);
  void Release();

  // Only Get makes one.
  struct Token {
   private:
    Token() = default;
    friend class UsbDevice;
  };
  explicit UsbDevice(Token) {}

 private:

  UsbAddress address_;
  libusb_device_handle* handle_ = nullptr;
  int interface_ = 0;
  std::uint8_t bulk_in_ = 0;
  std::uint8_t bulk_out_ = 0;
  std::uint8_t interrupt_in_ = 0;
  DeviceDescriptor descriptor_;
  UsbSpeed speed_ = UsbSpeed::Full;
  std::u16string serial_;

  std::mutex claim_mutex_;
  int claims_ = 0;
};

// Holds one claim for its lifetime.
class ClaimHolder {
 public:
  ClaimHolder() = default;
  ClaimHolder(const ClaimHolder&) = delete;
  ClaimHolder& operator=(const ClaimHolder&) = delete;
  ~ClaimHolder() { Reset(); }
  std::uint32_t Acquire(UsbDevice& device, std::uint32_t wait_ms = kClaimWaitMs) {
    if (device_ != nullptr) return 0;
    const std::uint32_t error = device.Claim(wait_ms);
    if (error == 0) device_ = &device;
    return error;
  }
  bool held() const { return device_ != nullptr; }
  void Reset() {
    if (device_ != nullptr) device_->Release();
    device_ = nullptr;
  }

 private:
  UsbDevice* device_ = nullptr;
};

}  // namespace pw::platform::stillimage::usb
