// What identifies one simulated PW5150 and how quickly its slow steps complete.
#pragma once

#include <cstdint>
#include <string>

namespace pw::simscanner {

// The stack's made-up USB ids of the PW5150.
inline constexpr std::uint16_t kVendorId = 0xF0E5;
inline constexpr std::uint16_t kProductId = 0x5150;

struct DeviceOptions {
  std::string serial = "SIM0001";  // the USB serial number and the NVRAM serial
  std::uint16_t vendor_id = kVendorId;
  std::uint16_t product_id = kProductId;
  std::uint16_t release = 0x0100;       // bcdDevice
  std::uint8_t speed = 2;               // high speed (wire::Speed)
  std::uint32_t warmup_reads = 2;       // lamp-status reads that answer "warming up"
  std::uint32_t calibration_polls = 2;  // calibration-step polls that answer "busy"
};

}  // namespace pw::simscanner
