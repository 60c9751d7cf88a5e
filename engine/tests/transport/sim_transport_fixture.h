// A simulated scanner installed in the test's registry, and a transport opened on it.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "simscanner/sim_server.h"
#include "support/sim_scanner_fixture.h"
#include "transport/usb_io.h"

namespace pw::engine::testing {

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

// The second rung beside SimEngineTest: a transport opened on the simulated scanner.
class SimTransportTest : public SimScannerTest {
 protected:
  static constexpr const char* kSerial = "TRANSPORT1";

  SimTransportTest() : SimScannerTest(kSerial) {}

  void SetUp() override;
  // The transport goes before the scanner it talks to.
  void TearDown() override {
    io_.reset();
    SimScannerTest::TearDown();
  }

  // Lamp on and warmed up, window set, unit reserved and the scan started.
  void StartScan(const WindowShape& shape);

  CUsbIO& io() { return *io_; }
  const DeviceRecord& record() const { return record_; }

  DeviceRecord record_{};
  std::unique_ptr<CUsbIO> io_;
};

}  // namespace pw::engine::testing
