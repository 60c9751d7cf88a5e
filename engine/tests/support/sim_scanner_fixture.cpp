// The first rung of the engine tests' fixtures: a simulated scanner installed in the test's registry.
#include "support/sim_scanner_fixture.h"

#include "simscanner/device_options.h"
#include "testing/simulated_device.h"

namespace pw::engine::testing {

void InstallSimulatedScanner(const std::string& instance, const std::string& serial) {
  ASSERT_TRUE(pw::testing::InstallSimulatedDevice(serial, {.instance = instance}));
}

void SimScannerTest::SetUp() {
  simscanner::DeviceOptions options;
  options.serial = serial_;
  server_ = std::make_unique<simscanner::SimServer>(options);
  InstallSimulatedScanner("0000", serial_);
}

}  // namespace pw::engine::testing
