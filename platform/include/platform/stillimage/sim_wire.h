// The socket protocol between the still-image device layer and the simulated scanner.
//
// It carries what a USB cable carries and nothing of the scanner's command set:
// bulk transfers, interrupt reports, vendor control requests, the device
// descriptor and the hub's view of the port. Both ends run on one machine but may
// differ in width (a 32-bit ISIS driver and a 64-bit LLD share one simulated
// scanner), so every record has fixed-width fields in host byte order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>

#include "platform/layer_namespaces.h"
#include "platform/root.h"

namespace pw::platform::stillimage::wire {

inline constexpr std::uint32_t kMagic = 0x4D535750;  // "PWSM"
inline constexpr std::uint32_t kVersion = 1;
// Larger payloads are refused by both ends before any allocation.
inline constexpr std::uint32_t kMaxPayload = 16u * 1024u * 1024u;

enum class Op : std::uint16_t {
  // Opens a session. Reply payload: DeviceInfo.
  Hello = 1,
  // Host to device on the bulk-out pipe. Payload: the bytes; arg0: time-out in ms.
  // Reply arg0: bytes the device took.
  BulkWrite = 2,
  // Device to host on the bulk-in pipe. arg0: bytes wanted (at most kMaxPayload);
  // arg1: time-out in ms. Reply payload: the bytes the device sent (may be fewer).
  BulkRead = 3,
  // The interrupt pipe. arg0: time-out in ms (0xFFFFFFFF waits for ever). Reply
  // payload: one 8-byte report, or status ERROR_SEM_TIMEOUT. A host cancels a
  // pending read by shutting down the connection it was sent on, so interrupt
  // reads use a connection of their own.
  InterruptRead = 4,
  // A control transfer. Payload: ControlSetup, then wLength bytes when the
  // direction is host to device. Reply payload: the bytes read when the
  // direction is device to host.
  Control = 5,
  // The hub's view of the port. Reply payload: PortInfo.
  PortInfo = 6,
};

// Every message, request or reply, starts with this header; `length` payload
// bytes follow it.
struct FrameHeader {
  std::uint32_t magic;
  std::uint16_t op;        // Op
  std::uint16_t reserved;  // 0
  std::uint32_t status;    // replies: a Windows error code (0 = success)
  std::uint32_t length;    // payload bytes that follow
  std::uint32_t arg0;
  std::uint32_t arg1;
};
static_assert(sizeof(FrameHeader) == 24);
static_assert(offsetof(FrameHeader, length) == 12);

// USB connection speeds as the hub reports them.
enum class Speed : std::uint8_t { Low = 0, Full = 1, High = 2, Super = 3 };

struct DeviceInfo {
  std::uint32_t version;   // kVersion
  std::uint16_t vendor_id;
  std::uint16_t product_id;
  std::uint16_t release;   // bcdDevice
  std::uint8_t speed;      // Speed
  std::uint8_t reserved;
  char16_t serial[64];     // the USB serial-number string, NUL-terminated
};
static_assert(sizeof(DeviceInfo) == 140);

struct ControlSetup {
  std::uint8_t request_type;  // bmRequestType; bit 7 set = device to host
  std::uint8_t request;       // bRequest
  std::uint16_t value;        // wValue
  std::uint16_t index;        // wIndex
  std::uint16_t length;       // wLength
};
static_assert(sizeof(ControlSetup) == 8);

struct PortInfo {
  std::uint8_t speed;      // Speed
  std::uint8_t connected;  // 1 while plugged in
  std::uint16_t reserved;
  char16_t serial[64];     // what the hub reads as the serial-number string
};
static_assert(sizeof(PortInfo) == 132);

inline constexpr std::size_t kInterruptReportSize = 8;

// The socket of the simulated scanner with this USB serial number:
// <objects area>/simscanner/<encoded serial>.sock. Empty when the serial cannot
// name a file (see EncodeNameComponent).
inline std::filesystem::path SocketPath(std::string_view serial_utf8) {
  const std::string name = platform::EncodeNameComponent(serial_utf8);
  if (name.empty()) return {};
  return platform::AreaFolder(platform::Area::Objects) / "simscanner" / (name + ".sock");
}

}  // namespace pw::platform::stillimage::wire
