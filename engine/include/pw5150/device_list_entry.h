// DeviceListEntry: one element of the array that GetDeviceList hands out, and the device address facts.
//
// The record holds no pointers, so it has the same 1024 bytes in the 32-bit and
// the 64-bit build. Text fields are NUL-padded; read them bounded by their size.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pw5150 {

// The transport kind of an address or an entry (uint32 in every record).
enum DeviceKind : std::uint32_t {
  kDeviceKindNone = 0,
  kDeviceKindUsb = 1,
  kDeviceKindScsi = 2,
  kDeviceKindFireWire = 3,
  kDeviceKindDualUsb = 0x101,
  kDeviceKindTcpIp = 0x201,
  kDeviceKindVirtual = 0xF01,
};

// GetDeviceList modes.
enum DeviceListMode : std::uint32_t {
  kDeviceListAttached = 0,   // the attached scanners
  kDeviceListSupported = 1,  // the supported models
};

// An address string ("usb:0x%04X:0x%04X[:serial]", ...) has at most this many
// characters; SelectDevice refuses longer ones.
inline constexpr std::size_t kDeviceAddressMaxLength = 255;

struct DeviceListEntry {
  char address[256];  // the device address, NUL-terminated
  char vendor[64];    // INQUIRY vendor; first text of a TCP/IP address
  char model[64];     // NVM FormalName or INQUIRY product; second text of a TCP/IP address
  char serial[128];   // NVM serial number
  union {
    struct {
      std::uint16_t vendor_id;   // kinds 1 and 257
      std::uint16_t product_id;
      std::uint16_t vendor_id2;  // kind 257
      std::uint16_t product_id2;
    } usb;
    struct {
      std::uint32_t address;  // IPv4, most significant byte first in the text
      std::uint16_t port;
      std::uint16_t unused;
    } tcpip;
    char first_text[8];  // kinds 2, 3 and 3841
  } id;
  char second_text[120];     // kinds 2, 3 and 3841
  std::uint32_t kind;        // DeviceKind
  std::uint8_t scan_sources;  // INQUIRY byte 62
  std::uint8_t reserved[379];
};
static_assert(sizeof(DeviceListEntry) == 1024);
static_assert(offsetof(DeviceListEntry, address) == 0);
static_assert(offsetof(DeviceListEntry, vendor) == 256);
static_assert(offsetof(DeviceListEntry, model) == 320);
static_assert(offsetof(DeviceListEntry, serial) == 384);
static_assert(offsetof(DeviceListEntry, id) == 512);
static_assert(offsetof(DeviceListEntry, id.usb.product_id) == 514);
static_assert(offsetof(DeviceListEntry, id.usb.vendor_id2) == 516);
static_assert(offsetof(DeviceListEntry, id.usb.product_id2) == 518);
static_assert(offsetof(DeviceListEntry, id.tcpip.port) == 516);
static_assert(offsetof(DeviceListEntry, second_text) == 520);
static_assert(offsetof(DeviceListEntry, kind) == 640);
static_assert(offsetof(DeviceListEntry, scan_sources) == 644);

}  // namespace pw5150
