// The device file of a real scanner, through libusb.
#pragma once

#include <memory>
#include <mutex>

#include "platform/stillimage/device_file.h"
#include "platform/stillimage/device_path.h"
#include "usb_device.h"

struct libusb_transfer;

namespace pw::platform::stillimage::usb {

class UsbDeviceFile final : public DeviceFile {
 public:
  // ERROR_DEVICE_NOT_CONNECTED when no device of this address is on the bus.
  static std::uint32_t Open(std::string path, const UsbAddress& address, std::unique_ptr<DeviceFile>& file);
  ~UsbDeviceFile() override;

  std::uint32_t Write(std::span<const std::uint8_t> data, std::size_t& written) override;
  std::uint32_t Read(std::span<std::uint8_t> buffer, std::size_t& received) override;
  std::uint32_t GetDeviceDescriptor(DeviceDescriptor& descriptor) override;
  std::uint32_t Control(const ControlSetup& setup, std::span<std::uint8_t> data, std::size_t& transferred) override;
  std::uint32_t GetPortInfo(PortInfo& info) override;
  std::uint32_t ReadInterrupt(InterruptReport& report, std::uint32_t timeout_ms) override;
  void CancelInterrupt() override;

  // Only Open makes one.
  struct Token {
   private:
    Token() = default;
    friend class UsbDeviceFile;
  };
  UsbDeviceFile(Token, std::string path, std::shared_ptr<UsbDevice> device)
      : DeviceFile(std::move(path)), device_(std::move(device)) {}

 private:
  // Maps a libusb result, forgetting the device when it has gone.
  std::uint32_t Result(int libusb_error);

  std::shared_ptr<UsbDevice> device_;
  ClaimHolder claim_;  // held from the first bulk or control transfer until close

  std::mutex interrupt_mutex_;
  libusb_transfer* interrupt_transfer_ = nullptr;  // while a read waits
  bool interrupt_cancelled_ = false;
};

}  // namespace pw::platform::stillimage::usb
