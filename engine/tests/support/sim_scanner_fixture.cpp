// The first rung of the engine tests' fixtures: a simulated scanner installed in the test's registry.
#include "support/sim_scanner_fixture.h"

#include "platform/registry/key.h"
#include "platform/stillimage/class_key.h"
#include "platform/stillimage/device_path.h"
#include "platform/win_error.h"
#include "simscanner/device_options.h"

namespace pw::engine::testing {

void InstallSimulatedScanner(const std::string& instance, const std::string& serial) {
  registry::Key key;
  ASSERT_EQ(key.Create(registry::HKEY_LOCAL_MACHINE, stillimage::InstanceKeyPath(instance)), win::ERROR_SUCCESS);
  const std::string path = stillimage::BuildDevicePath({simscanner::kVendorId, simscanner::kProductId, serial});
  ASSERT_EQ(key.SetString(stillimage::kSymbolicNameValue, path), win::ERROR_SUCCESS);
  ASSERT_EQ(key.SetString(stillimage::kBackendValue, "simulator"), win::ERROR_SUCCESS);
}

void SimScannerTest::SetUp() {
  simscanner::DeviceOptions options;
  options.serial = serial_;
  server_ = std::make_unique<simscanner::SimServer>(options);
  InstallSimulatedScanner("0000", serial_);
}

}  // namespace pw::engine::testing
