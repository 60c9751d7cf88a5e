// DeviceRecord: what enumeration learns of one attached scanner, and what a transport is opened with.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace pw::engine {

inline constexpr std::uint32_t kTransportKindUsb = 1;

// 2048 bytes, zero-filled before use, no pointers: the same in both widths.
// Text fields are NUL-padded and need not be NUL-terminated when full; read them
// with the bounded accessors.
struct DeviceRecord {
  std::uint8_t reserved0[256];
  char vendor[8];            // INQUIRY bytes 8..15, trailing blanks -> NUL
  std::uint8_t reserved1[56];
  char model[16];            // NVM FormalName, else INQUIRY bytes 16..31
  std::uint8_t reserved2[48];
  char serial[24];           // NVM SN (all zero when it was not terminated within 24 bytes)
  std::uint8_t reserved3[104];
  std::uint16_t vendor_id;   // USB device descriptor
  std::uint16_t product_id;
  std::uint8_t reserved4[124];
  std::uint32_t kind;        // kTransportKindUsb
  std::uint8_t scan_sources;  // INQUIRY byte 62
  std::uint8_t reserved5[379];
  char device_path[512];     // the still-image device file name
  char lock_name[512];       // name of the device access event

  // The text of a field up to its first NUL or its end.
  std::string_view VendorText() const { return Bounded(vendor, sizeof vendor); }
  std::string_view ModelText() const { return Bounded(model, sizeof model); }
  std::string_view SerialText() const { return Bounded(serial, sizeof serial); }
  std::string_view DevicePathText() const { return Bounded(device_path, sizeof device_path); }
  std::string_view LockNameText() const { return Bounded(lock_name, sizeof lock_name); }

  static std::string_view Bounded(const char* text, std::size_t size);
};
static_assert(sizeof(DeviceRecord) == 2048);
static_assert(offsetof(DeviceRecord, vendor) == 256);
static_assert(offsetof(DeviceRecord, model) == 320);
static_assert(offsetof(DeviceRecord, serial) == 384);
static_assert(offsetof(DeviceRecord, vendor_id) == 512);
static_assert(offsetof(DeviceRecord, product_id) == 514);
static_assert(offsetof(DeviceRecord, kind) == 640);
static_assert(offsetof(DeviceRecord, scan_sources) == 644);
static_assert(offsetof(DeviceRecord, device_path) == 1024);
static_assert(offsetof(DeviceRecord, lock_name) == 1536);

// Copies text into a fixed field: truncated to the field, NUL-padded.
void CopyField(char* field, std::size_t size, std::string_view text);

}  // namespace pw::engine
