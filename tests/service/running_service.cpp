// The running-service fixture: simulator daemon, installed device, private bus, the copy as a service, a client's batch.
#include "running_service.h"

#include <signal.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include <sdbus-c++/sdbus-c++.h>

#include "bus_name.h"
#include "device_notifications.h"
#include "hal/coclasses.h"
#include "hal/inproc/module_interfaces.h"
#include "hal_session.h"
#include "local_server_activator.h"
#include "platform/com/activation.h"
#include "platform/com/com_ptr.h"
#include "platform/com/server_exports.h"
#include "platform/dylib/library.h"
#include "platform/registry/registry.h"
#include "platform/stillimage/class_key.h"
#include "platform/sync/wait.h"
#include "platform/text.h"
#include "platform/win_error.h"
#include "private_bus.h"
#include "private_bus_fixture.h"
#include "vbuffer_registration.h"

namespace pw::testing {

namespace fs = std::filesystem;

namespace {

// The in-process HAL registers itself as set-up registers it.
bool RegisterInProcessHal(const std::string& path) {
  dylib::Library library = dylib::Library::Open(path);
  auto registrar = library.Function<com::DllRegisterServerFunction>(com::kDllRegisterServerName);
  return registrar != nullptr && com::SUCCEEDED(registrar());
}

}  // namespace

void RunningServiceTest::SetUp() {
  // The process's root, which holds the test's, is one more folder on the way
  // to the shared objects folder: enterable (not readable) by every account,
  // so that a test that opens that folder to another account, as an installed
  // machine has it, opens the whole way.
  std::error_code error;
  fs::permissions(fs::path(std::getenv("PW5150_ROOT")).parent_path(), fs::perms::group_exec | fs::perms::others_exec,
                  fs::perm_options::add, error);
  ASSERT_FALSE(error) << error.message();
  simulator_ = ChildProcess::Spawn(BuildOutput("outside/simscanner/pw5150-simd"), {"--serial", kSerial});
  const fs::path socket =
      fs::path(std::getenv("PW5150_ROOT")) / "objects" / "simscanner" / (std::string(kSerial) + ".sock");
  ASSERT_TRUE(WaitUntil([&] { return fs::exists(socket); }, kDeadline)) << "pw5150-simd did not start";
  auto install = ChildProcess::Spawn(BuildOutput("tools/devinstall/pw5150-devinstall"),
                                     {"install", "--simulator", "--serial", kSerial, "--twain-ds", PW5150DS_LIBRARY,
                                      "--twain64", PW5150DS_LIBRARY});
  ASSERT_EQ(install.Wait(kDeadline), 0);
  registry::Key key;
  ASSERT_EQ(key.Open(registry::HKEY_LOCAL_MACHINE, stillimage::InstanceKeyPath("0000"), registry::KEY_READ),
            win::ERROR_SUCCESS);
  ASSERT_EQ(key.GetString(stillimage::kSymbolicNameValue, device_path_), win::ERROR_SUCCESS);

  ASSERT_TRUE(vbuffer::testing::RegisterBufferClasses(PW_VBUFFER_SERVER));
  ASSERT_TRUE(RegisterInProcessHal(PW5150IP_LIBRARY));
  ASSERT_NO_THROW(hal::testing::StartPrivateBus(PW_LLD_FOLDER, copy_, bus_, "-Service"));
  hal::bus::InstallLocalServerActivator();
}

void RunningServiceTest::TearDown() {
  com::SetLocalServerActivator({});
  if (service_) service_->Kill();
  bus_.reset();
  if (simulator_) simulator_->Kill();
  online_ = {};
}

void RunningServiceTest::StartService(bool online) {
  service_ = ChildProcess::Spawn(copy_, {});
  const std::u16string name = hal::service::DeviceOnlineEventName(*platform::Utf8ToUtf16(device_path_));
  ASSERT_FALSE(name.empty());
  ASSERT_TRUE(WaitUntil([&] {
    online_ = platform::sync::NamedEvent::Open(name, platform::sync::Access::Synchronize);
    return online_.IsValid();
  }, kDeadline)) << "the service made no device-online event";
  ASSERT_TRUE(WaitUntil([&] { return CopyOnBus() == service_->pid(); }, kDeadline)) << "the service is not on the bus";
  EXPECT_EQ(platform::sync::WaitForSingleObject(online_, 0) == win::WAIT_OBJECT_0, online)
      << "the device-online event does not say whether the device is there at the service's start";
}

pid_t RunningServiceTest::CopyOnBus() {
  auto connection = sdbus::createSessionBusConnectionWithAddress(hal::service::PrivateBusAddress());
  auto driver = sdbus::createProxy(*connection, "org.freedesktop.DBus", "/org/freedesktop/DBus");
  std::uint32_t pid = 0;
  try {
    driver->callMethod("GetConnectionUnixProcessID")
        .onInterface("org.freedesktop.DBus")
        .withArguments(hal::bus::BusNameOf(hal::kScannerCoclasses[0]))
        .storeResultsTo(pid);
  } catch (const sdbus::Error&) {
    return -1;  // no owner
  }
  return static_cast<pid_t>(pid);
}

std::optional<int> RunningServiceTest::StopService() {
  if (!service_ || !service_->Signal(SIGTERM)) return std::nullopt;
  return service_->Wait(kDeadline);
}

void RunningServiceTest::SendToSimulator(const std::string& command) {
  auto send = ChildProcess::Spawn(BuildOutput("outside/simscanner/pw5150-simd"), {"--serial", kSerial, "--send", command});
  ASSERT_EQ(send.Wait(kDeadline), 0) << command;
}

bool RunningServiceTest::WaitOnline(bool set) {
  return WaitUntil([&] {
    return (platform::sync::WaitForSingleObject(online_, 0) == win::WAIT_OBJECT_0) == set;
  }, kDeadline);
}

scan::BatchResult RunningServiceTest::ScanThroughService(std::vector<scan::ScannedPage>& pages,
                                                         const scan::ReadProgress& progress) {
  scan::BatchResult result;
  com::ComPtr<hal::IKELHAL> hal;
  if (com::FAILED(hal.CreateInstance(hal::kClsidKelHalInProc, nullptr, com::CLSCTX_INPROC_SERVER))) {
    result.failure = "the in-process HAL cannot be created";
    return result;
  }
  return scan::ScanBatchThroughHal(*hal, hal::kScannerCoclasses[0], {scan::ColorMode::Gray, 300},
                                   [&](scan::ScannedPage&& page) {
                                     pages.push_back(std::move(page));
                                     return std::string();
                                   },
                                   progress);
}

}  // namespace pw::testing
