// A simulated scanner installed in the test's registry, and a transport opened on it.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "simscanner/sim_server.h"
#include "transport/usb_io.h"

namespace pw::engine::testing {

// Writes the class key of a simulated scanner with this serial (instance "0000", "0001" ...).
void InstallSimulatedDevice(const std::string& instance, const std::string& serial);

// The enumerated record of the device with this serial; fails the test when none.
DeviceRecord FindRecord(const std::string& serial);

// A grey 8-bit feeder window of `pixels` per line (one byte each) and `lines` per side.
struct WindowShape {
  std::uint32_t pixels = 1000;
  std::uint32_t lines = 300;
  std::uint16_t dpi = 300;
  bool duplex = false;
  bool multifeed_check = false;  // descriptor byte 65 bit 6
};
std::vector<std::uint8_t> WindowDescriptor(const WindowShape& shape);

simscanner::CommandFault SenseFault(std::uint8_t opcode, std::uint8_t key, std::uint16_t asc);

class SimTransportTest : public ::testing::Test {
 protected:
  static constexpr const char* kSerial = "TRANSPORT1";

  void SetUp() override;

  // Lamp on and warmed up, window set, unit reserved and the scan started.
  void StartScan(const WindowShape& shape);

  simscanner::SimServer& server() { return *server_; }
  CUsbIO& io() { return *io_; }
  const DeviceRecord& record() const { return record_; }

  std::unique_ptr<simscanner::SimServer> server_;
  DeviceRecord record_{};
  std::unique_ptr<CUsbIO> io_;
};

}  // namespace pw::engine::testing
