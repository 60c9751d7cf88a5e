// A simulated scanner installed in the test's registry, before the engine opens it.
#include "support/sim_engine_fixture.h"

#include "platform/registry/key.h"
#include "platform/stillimage/class_key.h"
#include "platform/stillimage/device_path.h"
#include "platform/win_error.h"
#include "pw5150/pw5150.h"
#include "simscanner/device_options.h"
#include "status/status_pair.h"

namespace pw::engine::testing {

void InstallSimulatedScanner(const std::string& instance, const std::string& serial) {
  registry::Key key;
  ASSERT_EQ(key.Create(registry::HKEY_LOCAL_MACHINE, stillimage::InstanceKeyPath(instance)), win::ERROR_SUCCESS);
  const std::string path = stillimage::BuildDevicePath({simscanner::kVendorId, simscanner::kProductId, serial});
  ASSERT_EQ(key.SetString(stillimage::kSymbolicNameValue, path), win::ERROR_SUCCESS);
  ASSERT_EQ(key.SetString(stillimage::kBackendValue, "simulator"), win::ERROR_SUCCESS);
}

void SimEngineTest::SetUp() {
  simscanner::DeviceOptions options;
  options.serial = kSerial;
  server_ = std::make_unique<simscanner::SimServer>(options);
  InstallSimulatedScanner("0000", kSerial);
}

void SimEngineTest::TearDown() {
  TerminateDriver();
  ClearStatusPairs();
}

void SimEngineTest::OpenScanner() {
  ASSERT_EQ(InitializeDriver(), 1);
  ASSERT_EQ(InitializeScanner(), 1) << "status " << LastStatus() << " error " << LastError();
}

}  // namespace pw::engine::testing
