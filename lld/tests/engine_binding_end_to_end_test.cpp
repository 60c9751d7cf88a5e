// The binding over the real engine and the simulated scanner: the engine device name it builds opens the device.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "lld/corvane_oem.h"
#include "platform/registry/key.h"
#include "platform/stillimage/class_key.h"
#include "platform/stillimage/device_path.h"
#include "platform/sync/named_event.h"
#include "platform/text.h"
#include "platform/win_error.h"
#include "simscanner/device_options.h"
#include "simscanner/sim_server.h"
#include "support/util/device_on.h"
#include "testing/simulated_device.h"

namespace pw::lld::testing {
namespace {

// Runs a simulated scanner server and installs a matching simulated device, then creates that
// device's named "device on" event, already set, so the device counts as online. The binding loads
// the engine library for that path, initializes, reads abilities and NVRAM, and checks the stored
// serial. It then releases and unloads, and expects no users to remain.
TEST(EngineBindingEndToEnd, OpensReadsAndUnloads) {
  simscanner::DeviceOptions options;
  options.serial = "LLDENG01";
  simscanner::SimServer server(options);
  const std::optional<std::string> path8 = pw::testing::InstallSimulatedDevice(options.serial);
  ASSERT_TRUE(path8);
  const std::u16string path = *platform::Utf8ToUtf16(*path8);
  platform::sync::EventOptions online;
  online.initially_set = true;
  // The event object lives until the test ends, so the device stays online for every call below.
  const auto event = platform::sync::NamedEvent::Create(*support::DeviceOnEventName(path), online);

  CCorVaneOEM binding{std::filesystem::path(PW_ENGINE_LIBRARY_DIR)};
  ASSERT_TRUE(binding.LoadLLD(path, kEngineFileName, simscanner::kVendorId, simscanner::kProductId, true, false))
      << binding.LastError();
  ASSERT_TRUE(binding.Initialize());
  pw5150::ScannerAbilityEx ability{};
  EXPECT_TRUE(binding.Inquiry(&ability)) << binding.LastError();
  EXPECT_NE(ability.OpticalRes, 0);
  pw5150::NVMData nvm{};
  EXPECT_TRUE(binding.ReadNVRAM(&nvm)) << binding.LastError();
  // strnlen bounds a serial field that may lack a terminator; rfind at position 0 yields 0 only
  // when it starts with the serial.
  EXPECT_EQ(std::string(nvm.SN, strnlen(nvm.SN, sizeof nvm.SN)).rfind(options.serial, 0), 0u);
  // Releases the Initialize above before the unload.
  binding.ReleaseInit();
  binding.UnloadLLD(false);
  EXPECT_FALSE(binding.IsLoaded());
  EXPECT_EQ(binding.Users(), 0);
}

}  // namespace
}  // namespace pw::lld::testing
