// The still-image device file: bulk pipes, interrupt pipe, control requests and the hub's view.
//
// One interface, two backends chosen by the device's class key (see
// device_registry.h): libusb-1.0 for a real scanner and a Unix socket to the
// simulated scanner. Every call answers a Windows error code (device_error.h).
//
// Sharing between processes:
// - Simulated scanner: every device file has a connection of its own (a closed
//   file's connection is kept for the next file this process opens, so opening a
//   file per command costs no new connection); any number of processes may hold
//   files at once and the simulator serialises their transfers.
// - Real scanner (libusb): the kernel lets one process at a time claim the USB
//   interface. A file claims it at its first bulk or control transfer and holds
//   it until it is closed; an interrupt read claims it only while it waits, unless
//   its file holds it already. A claim that another process holds is retried for
//   up to kClaimWaitMs, then the call answers ERROR_BUSY; an interrupt read retries
//   no longer than its own time-out and then answers ERROR_SEM_TIMEOUT, as if no
//   button had been pressed. So a caller that
//   opens a file per command exchange, as the engine does inside its cross-process
//   access lock, hands the device to the next process as soon as it closes it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include "platform/layer_namespaces.h"

namespace pw::platform::stillimage {

// From the device descriptor.
struct DeviceDescriptor {
  std::uint16_t vendor_id = 0;
  std::uint16_t product_id = 0;
  std::uint16_t release = 0;  // bcdDevice
};

// USB connection speeds by the hub's speed code.
enum class UsbSpeed : std::uint8_t { Low = 0, Full = 1, High = 2, Super = 3 };

// What the hub knows of the device's port.
struct PortInfo {
  UsbSpeed speed = UsbSpeed::Full;
  bool connected = false;
  std::u16string serial;  // the serial-number string descriptor; empty when the device has none
};

// A vendor or class control request; the data stage is the span handed with it
// (bit 7 of request_type set: device to host).
struct ControlSetup {
  std::uint8_t request_type = 0;
  std::uint8_t request = 0;
  std::uint16_t value = 0;
  std::uint16_t index = 0;
};

inline constexpr std::size_t kInterruptReportSize = 8;
using InterruptReport = std::array<std::uint8_t, kInterruptReportSize>;

// Bulk time-outs in milliseconds (the still-image driver's time-out request
// gives seconds: multiply by 1000); 0 selects kDefaultTimeoutMs so that no
// transfer waits for ever. The simulated scanner's socket waits a grace period
// beyond the time-out for the reply before it gives the connection up.
struct Timeouts {
  std::uint32_t read_ms = 0;
  std::uint32_t write_ms = 0;
};
inline constexpr std::uint32_t kDefaultTimeoutMs = 120000;
// An interrupt read with this time-out waits until a report comes, the read is
// cancelled or the device goes away.
inline constexpr std::uint32_t kWaitForever = 0xFFFFFFFF;
// How long a claim that another process holds is retried (libusb backend).
inline constexpr std::uint32_t kClaimWaitMs = 2000;
// Most bytes one bulk transfer carries; a longer read or write is refused with
// ERROR_INVALID_PARAMETER (the caller splits it).
inline constexpr std::size_t kMaxTransfer = 16u * 1024u * 1024u;

class DeviceFile {
 public:
  virtual ~DeviceFile() = default;
  DeviceFile(const DeviceFile&) = delete;
  DeviceFile& operator=(const DeviceFile&) = delete;

  const std::string& path() const { return path_; }

  void SetTimeouts(const Timeouts& timeouts) { timeouts_ = timeouts; }
  const Timeouts& timeouts() const { return timeouts_; }

  // Bulk out. `written` is the number of bytes the device took (0 on failure).
  virtual std::uint32_t Write(std::span<const std::uint8_t> data, std::size_t& written) = 0;
  // Bulk in: up to buffer.size() bytes; the device may send fewer.
  virtual std::uint32_t Read(std::span<std::uint8_t> buffer, std::size_t& received) = 0;
  // Vendor, product and release from the device descriptor.
  virtual std::uint32_t GetDeviceDescriptor(DeviceDescriptor& descriptor) = 0;
  // A control transfer with data.size() bytes in its data stage (at most 4096).
  virtual std::uint32_t Control(const ControlSetup& setup, std::span<std::uint8_t> data,
                                std::size_t& transferred) = 0;
  // The hub's view of the device's port.
  virtual std::uint32_t GetPortInfo(PortInfo& info) = 0;

  // Waits up to timeout_ms (or kWaitForever) for one report on the interrupt pipe:
  // ERROR_SUCCESS with the report, ERROR_SEM_TIMEOUT when none came, or
  // ERROR_OPERATION_ABORTED when CancelInterrupt ended the wait. A report that
  // arrives after a time-out is kept by the device for the next read.
  virtual std::uint32_t ReadInterrupt(InterruptReport& report, std::uint32_t timeout_ms) = 0;
  // Ends a ReadInterrupt that another thread is waiting in; nothing when none waits.
  // Safe to call from any thread while the file is open.
  virtual void CancelInterrupt() = 0;

 protected:
  explicit DeviceFile(std::string path) : path_(std::move(path)) {}
  std::uint32_t ReadTimeoutMs() const { return timeouts_.read_ms ? timeouts_.read_ms : kDefaultTimeoutMs; }
  std::uint32_t WriteTimeoutMs() const { return timeouts_.write_ms ? timeouts_.write_ms : kDefaultTimeoutMs; }

 private:
  std::string path_;
  Timeouts timeouts_;
};

// Opens the device file of an installed device by its interface path: the path
// names the class key whose `SymbolicName` equals it (letter case ignored), and
// that key's backend value picks the backend. ERROR_FILE_NOT_FOUND when no
// installed device has the path, ERROR_DEVICE_NOT_CONNECTED when it is installed
// but not attached.
std::uint32_t OpenDeviceFile(std::string_view path, std::unique_ptr<DeviceFile>& file);

}  // namespace pw::platform::stillimage
