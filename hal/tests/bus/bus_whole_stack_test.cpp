// A client process scans a duplex job through the service copy that drives the real LLD and the simulated scanner.
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include <sdbus-c++/sdbus-c++.h>

#include "bus_name.h"
#include "device_notifications.h"
#include "duplex_job.h"
#include "hal/coclasses.h"
#include "hal/control_codes.h"
#include "lld_feeder_settings.h"
#include "local_server_activator.h"
#include "platform/com/activation.h"
#include "platform/registry/registry.h"
#include "platform/stillimage/class_key.h"
#include "platform/sync/wait.h"
#include "platform/text.h"
#include "platform/win_error.h"
#include "private_bus.h"
#include "private_bus_fixture.h"
#include "testing/child_process.h"
#include "vbuffer_registration.h"

namespace pw::hal::testing {
namespace {

// Looks every 50 ms, for longer than any start takes, also with every core busy: each wait ends as soon as it has.
constexpr int kPolls = 1200;
// Longer than a program of the stack takes to end once it has done its part,
// also with every core busy; each wait ends as it does.
constexpr auto kEndsWithin = std::chrono::seconds(120);

// A pw5150-simd of its own with two sheets in its feeder, installed with
// pw5150-devinstall; the service copy on the private bus runs as a service
// (it makes the device's online event) and loads the LLD from its build folder.
// Each test has a root of its own: the simulator, the installed device, the
// copy and the bus of one test are gone before the next installs its own.
class BusWholeStackTest : public ::testing::Test {
 protected:
  static constexpr const char* kSerial = "HALBS001";

  void SetUp() override {
    ASSERT_TRUE(vbuffer::testing::RegisterBufferClasses(PW_VBUFFER_SERVER));
    simulator_ = pw::testing::ChildProcess::Spawn(pw::testing::BuildOutput("outside/simscanner/pw5150-simd"),
                                                  {"--serial", kSerial, "--exec", "load 2"});
    const auto socket = std::filesystem::path(std::getenv("PW5150_ROOT")) / "objects" / "simscanner" /
                        (std::string(kSerial) + ".sock");
    for (int i = 0; i < kPolls && !std::filesystem::exists(socket); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(std::filesystem::exists(socket)) << "pw5150-simd did not start";
    auto install = pw::testing::ChildProcess::Spawn(pw::testing::BuildOutput("tools/devinstall/pw5150-devinstall"),
                                                    {"install", "--simulator", "--serial", kSerial});
    ASSERT_EQ(install.Wait(kEndsWithin), 0);
    ASSERT_NO_THROW(StartPrivateBus(PW_LLD_FOLDER, copy_, daemon_, "-Service"));
    bus::InstallLocalServerActivator();
  }
  void TearDown() override {
    hal_ = nullptr;
    com::SetLocalServerActivator({});
    daemon_.reset();
    if (simulator_) simulator_->Kill();
  }

  // Whether the copy took its bus name within 15 s: by then its service body
  // has started, so its handlers are in place and its online event says what it found.
  static bool CopyIsOnBus() {
    auto connection = sdbus::createSessionBusConnectionWithAddress(service::PrivateBusAddress());
    auto driver = sdbus::createProxy(*connection, "org.freedesktop.DBus", "/org/freedesktop/DBus");
    bool on_bus = false;
    for (int i = 0; i < kPolls && !on_bus; ++i) {
      driver->callMethod("NameHasOwner")
          .onInterface("org.freedesktop.DBus")
          .withArguments(bus::BusNameOf(kScannerCoclasses[0]))
          .storeResultsTo(on_bus);
      if (!on_bus) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return on_bus;
  }

  HRESULT Control(std::int32_t code, const std::u16string& text_in = u"", com::VARIANT* in = nullptr) {
    Var none_in;
    Var out;
    com::Bstr text(text_in.c_str());
    out_.Clear();
    return hal_->Control(code, text.Get(), out_.Put(), in != nullptr ? in : &none_in.v, &out.v);
  }

  std::optional<pw::testing::ChildProcess> simulator_;
  std::string copy_;
  std::optional<pw::testing::PrivateDbusDaemon> daemon_;
  com::ComPtr<IKELHAL> hal_;
  com::Bstr out_;
};

TEST_F(BusWholeStackTest, ADuplexJobOfTwoSheetsLandsInTheClientsBlocksByteForByte) {
  // A fresh simulator numbers its sheets from 1.
  const std::vector<std::uint32_t> tags = {1, 2};
  // Started as the service manager starts it, and on the bus before the first
  // call (the bus itself would start a plain local server, which has no
  // device-online event for the LLD).
  auto service = pw::testing::ChildProcess::Spawn(copy_, {});
  ASSERT_TRUE(CopyIsOnBus());
  ASSERT_EQ(com::CoCreateInstance(kScannerCoclasses[0], nullptr, com::CLSCTX_LOCAL_SERVER, IKELHAL::kIid,
                                  hal_.PutVoid()),
            com::S_OK);
  Var pid(com::VT_UI4, static_cast<std::uint32_t>(::getpid()));
  ASSERT_EQ(Control(KELHAL_CC_SET_PROCESS_ID, u"", &pid.v), com::S_OK);
  ASSERT_EQ(Control(KELHAL_CC_OPEN_SCANNER), com::S_OK);
  com::LONG status = -1;
  ASSERT_EQ(hal_->LockScanner(::getpid(), &status, 1000), com::S_OK);
  ASSERT_EQ(Control(KELHAL_CC_GET_SUPPORTED), com::S_OK);
  const auto settings = scan::FeederOnlySettings(out_.ToU16String(), true, false, 300);
  ASSERT_TRUE(settings);
  ASSERT_EQ(Control(KELHAL_CC_SET_CURRENT, *settings), com::S_OK);

  ClientBuffers buffers = MakeClientBuffers(1 << 20, 8, 32 << 20);
  ImageEnds ends;
  ReadWholeJob([&] { return hal_->Read(buffers.raster_name.Get(), buffers.meta_name.Get(), SESSION_BOUNDARY_IMAGE); },
               buffers, tags, ends);
  if (HasFatalFailure()) return;
  EXPECT_EQ(ends, TwoDuplexSheets());

  EXPECT_EQ(hal_->UnlockScanner(&status), com::S_OK);
  EXPECT_EQ(Control(KELHAL_CC_CLOSE_SCANNER), com::S_OK);
  hal_ = nullptr;
  ASSERT_TRUE(service.Signal(SIGTERM));
  EXPECT_EQ(service.Wait(kEndsWithin), 0);
}

// Run as a service, the copy finds its device present at start, takes a
// terminal's hang-up in its stride, and ends cleanly on systemd's stop signal.
TEST_F(BusWholeStackTest, TheServiceSeesItsDeviceAndStopsCleanlyOnTheStopSignal) {
  registry::Key key;
  ASSERT_EQ(key.Open(registry::HKEY_LOCAL_MACHINE, *platform::Utf8ToUtf16(stillimage::InstanceKeyPath("0000")),
                     registry::KEY_READ),
            win::ERROR_SUCCESS);
  std::u16string path;
  ASSERT_EQ(key.GetString(u"SymbolicName", path), win::ERROR_SUCCESS);

  auto service = pw::testing::ChildProcess::Spawn(copy_, {});
  // The install leaves the event set; the copy's own answer counts only once it runs.
  ASSERT_TRUE(CopyIsOnBus());
  bool online = false;
  for (int i = 0; i < kPolls && !online; ++i) {
    const auto event = platform::sync::NamedEvent::Open(service::DeviceOnlineEventName(path),
                                                        platform::sync::Access::Synchronize);
    online = event.IsValid() && platform::sync::WaitForSingleObject(event, 0) == win::WAIT_OBJECT_0;
    if (!online) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_TRUE(online);

  ASSERT_TRUE(service.Signal(SIGHUP));
  ASSERT_EQ(service.Wait(std::chrono::milliseconds(500)), std::nullopt) << "the hang-up ended the copy";
  ASSERT_TRUE(service.Signal(SIGTERM));
  EXPECT_EQ(service.Wait(kEndsWithin), 0);
}

}  // namespace
}  // namespace pw::hal::testing
