// Simulated scanners installed in the test's registry, and the device hooks that record what the device list reports to the life cycle.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "simscanner/sim_server.h"

namespace pw::engine::testing {

// What the device list told the life cycle.
struct FrameRecord {
  std::uint32_t status = 0;
  std::uint32_t error = 0;
  int loads = 0;               // LoadScannerData calls
  std::string loaded_vendor;   // INQUIRY vendor of the device current at the last load
};
FrameRecord& Recorded();

class SimDevicesTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Starts a simulated scanner with this serial and installs it as `instance`.
  simscanner::SimServer& Attach(const std::string& serial, const std::string& instance);
  void Detach(const std::string& serial) { servers_.erase(serial); }
  simscanner::SimServer& server(const std::string& serial) { return *servers_.at(serial); }

  // The INQUIRY vendor and NVM serial of the engine's current device.
  std::string CurrentVendor();
  std::string CurrentSerial();

 private:
  std::map<std::string, std::unique_ptr<simscanner::SimServer>> servers_;
};

}  // namespace pw::engine::testing
