// The device file of a simulated scanner, over its Unix socket.
#pragma once

#include <filesystem>
#include <memory>
#include <mutex>

#include "platform/stillimage/device_file.h"
#include "platform/stillimage/device_path.h"
#include "wire_connection.h"

namespace pw::platform::stillimage::sim {

// Extra time a reply may take beyond the device's own time-out before the
// connection is given up as stuck.
inline constexpr std::uint32_t kReplyGraceMs = 2000;
// How long the greeting of a new connection may take.
inline constexpr std::uint32_t kHelloTimeoutMs = 10000;
// Largest data stage of a control request.
inline constexpr std::size_t kMaxControlData = 4096;

class SimDeviceFile final : public DeviceFile {
 public:
  // Connects to the simulator at socket_path and checks that it is the device
  // the address names (vendor, product, serial); any other device there answers
  // ERROR_DEVICE_NOT_CONNECTED.
  static std::uint32_t Open(std::string path, UsbAddress address, std::filesystem::path socket_path,
                            std::unique_ptr<DeviceFile>& file);

  ~SimDeviceFile() override;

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
    friend class SimDeviceFile;
  };
  SimDeviceFile(Token, std::string path, UsbAddress address, std::filesystem::path socket_path)
      : DeviceFile(std::move(path)), address_(std::move(address)), socket_path_(std::move(socket_path)) {}

 private:

  // Connects and greets; checks the device's identity.
  std::uint32_t Greet(WireConnection& connection);
  // The request connection, reopened after a failure left it out of step.
  std::uint32_t EnsureConnected();
  // Ends an exchange: on failure the stream is out of step, so drop it.
  std::uint32_t Finish(std::uint32_t error);

  UsbAddress address_;
  std::filesystem::path socket_path_;
  DeviceDescriptor descriptor_;
  WireConnection connection_;

  // Interrupt reads go on a connection of their own, which a cancel shuts down.
  std::mutex interrupt_mutex_;
  WireConnection interrupt_;
  bool interrupt_waiting_ = false;
  bool interrupt_cancelled_ = false;
};

}  // namespace pw::platform::stillimage::sim
