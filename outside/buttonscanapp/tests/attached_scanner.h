// The simulated scanner attached with the button-scan module registered, a press signalled as the HAL signals it, and the program.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "buttonscanapp/button_signals.h"
#include "platform/com/activation.h"
#include "platform/com/server_exports.h"
#include "platform/dylib/library.h"
#include "platform/registry/key.h"
#include "platform/root.h"
#include "platform/stillimage/class_key.h"
#include "platform/stillimage/device_path.h"
#include "platform/sync/named_event.h"
#include "platform/sync/named_semaphore.h"
#include "simscanner/device_options.h"
#include "simscanner/sim_server.h"
#include "testing/child_process.h"
#include "testing/simulated_device.h"

namespace pw::buttonscanapp::testing {

inline constexpr const char* kSerial = "BTN0001";
inline constexpr const char* kName = "Quillon Pagewell 5150";

// What the HAL's device thread does on a press, in its order: the configure
// event for a long press, the semaphore raised by the function number, then
// the channel's event; each object opened and closed per press. True when the
// channel's event was set.
inline bool SignalPress(const std::string& channel, std::int32_t function, bool long_press) {
  namespace sync = platform::sync;
  if (long_press) {
    if (auto configure = sync::NamedEvent::Open(SignalName(kName, "Configure")); configure) configure.Set();
  }
  auto mux = sync::NamedSemaphore::Open(SignalName(kName, "CHANNELMUX"));
  if (!mux) return false;
  if (function >= 1) mux.Release(function);
  const std::string suffix = channel == "SIMPLEX" ? "SIMPLEX:CHANNELID!1" : "DUPLEX:CHANNELID!0";
  auto event = sync::NamedEvent::Open(SignalName(kName, suffix));
  return event && event.Set();
}

inline std::string Program() { return pw::testing::BuildOutput("outside/buttonscanapp/pw5150-buttonscan"); }

// Root's objects as installed: the objects area open to every account, so
// that every account enters the shared namespace where root's set lives.
inline void OpenObjectsAreaToEveryAccount() {
  const std::filesystem::path root = std::getenv("PW5150_ROOT");
  for (const std::filesystem::path& folder : {root.parent_path(), root}) {
    std::filesystem::permissions(folder, std::filesystem::perms::others_exec, std::filesystem::perm_options::add);
  }
  std::filesystem::permissions(platform::EnsureAreaFolder(platform::Area::Objects),
                               std::filesystem::perms::all | std::filesystem::perms::sticky_bit);
}

// The simulated scanner attached as installed, the module registered and COM
// entered: the module selects the scanner called kName.
class AttachedScannerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    simscanner::DeviceOptions options;
    options.serial = kSerial;
    server_ = std::make_unique<simscanner::SimServer>(options);
    ASSERT_TRUE(pw::testing::InstallSimulatedDevice(kSerial));
    registry::Key device;
    ASSERT_EQ(device.Create(registry::HKEY_LOCAL_MACHINE, stillimage::InstanceKeyPath("0000")), 0u);
    device.SetString(stillimage::kFriendlyNameValue, kName);
    // The data source of the test's own width; the other width's entry names nothing loadable.
    device.SetString(sizeof(void*) == 8 ? stillimage::kTwain64PathValue : stillimage::kTwainDsPathValue,
                     PW5150DS_LIBRARY);
    device.SetString(sizeof(void*) == 8 ? stillimage::kTwainDsPathValue : stillimage::kTwain64PathValue,
                     "/nonexistent/libPW5150DS.so");
    // The HAL's registration writes these; until it lands, the test does.
    device.SetString("HAL_CLSID", "{6A1B9C30-5150-4C1D-9E2F-000000000001}");
    device.SetString("INPROC_CLSID", "{6A1B9C30-5150-4C1D-9E2F-000000000000}");
    ASSERT_EQ(module_library_.Function<com::DllRegisterServerFunction>("DllRegisterServer")(), com::S_OK);
    com::CoInitializeEx(nullptr, com::COINIT_APARTMENTTHREADED);
  }
  void TearDown() override { server_.reset(); }

  dylib::Library module_library_ = dylib::Library::Open(QPPW5150_LIBRARY);
  std::unique_ptr<simscanner::SimServer> server_;
};

}  // namespace pw::buttonscanapp::testing
