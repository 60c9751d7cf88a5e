// From a button press to pages: the registered module found by its category, the signalling objects set in the HAL's order by a test signaller, and a whole duplex job on the simulated scanner.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <thread>

#include "buttonscanapp/button_signals.h"
#include "buttonscanapp/hardware_modules.h"
#include "buttonscanapp/low_memory.h"
#include "buttonscanapp/scan_job.h"
#include "platform/com/activation.h"
#include "platform/com/server_exports.h"
#include "platform/dylib/library.h"
#include "platform/registry/key.h"
#include "platform/stillimage/class_key.h"
#include "platform/stillimage/device_path.h"
#include "simscanner/device_options.h"
#include "simscanner/sim_server.h"
#include "program_output.h"
#include "testing/child_process.h"
#include "testing/simulated_device.h"

namespace pw::buttonscanapp {
namespace {

namespace sync = platform::sync;

constexpr const char* kSerial = "BTN0001";
constexpr const char* kName = "Quillon Pagewell 5150";

// What the HAL's device thread does on a press, in its order: the configure
// event for a long press, the semaphore raised by the function number, then
// the channel's event; each object opened and closed per press.
void SignalPress(const std::string& channel, std::int32_t function, bool long_press) {
  if (long_press) {
    if (auto configure = sync::NamedEvent::Open(SignalName(kName, "Configure")); configure) configure.Set();
  }
  auto mux = sync::NamedSemaphore::Open(SignalName(kName, "CHANNELMUX"));
  if (!mux) return;
  if (function >= 1) mux.Release(function);
  const std::string suffix = channel == "SIMPLEX" ? "SIMPLEX:CHANNELID!1" : "DUPLEX:CHANNELID!0";
  if (auto event = sync::NamedEvent::Open(SignalName(kName, suffix)); event) event.Set();
}

class PressToPagesTest : public ::testing::Test {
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

TEST_F(PressToPagesTest, ADuplexPressScansEverySideIntoPages) {
  const auto modules = FindHardwareModules();
  ASSERT_EQ(modules.size(), 1u);
  const auto module = CreateHardwareModule(modules.front());
  ASSERT_TRUE(module);
  ScanJob job(*module, /*guard_pages=*/true);
  ModuleFacts facts;
  ASSERT_TRUE(job.Select(facts));
  EXPECT_EQ(facts.friendly_names, u"Quillon Pagewell 5150");
  ButtonSignals signals(kName);
  ASSERT_TRUE(signals.ok());

  std::vector<simscanner::SheetSpec> sheets(2);
  for (auto& sheet : sheets) sheet.length = 600;  // 2 inches
  server_->LoadSheets(sheets);
  std::thread press(SignalPress, "DUPLEX", 3, true);
  const auto pressed = signals.Wait(10000);
  press.join();
  ASSERT_TRUE(pressed);
  EXPECT_EQ(pressed->channel, "DUPLEX");
  EXPECT_EQ(pressed->function, 3);
  EXPECT_TRUE(pressed->configure);

  std::vector<Page> pages;
  EXPECT_EQ(job.Run(pressed->channel, [&](Page&& page) { pages.push_back(std::move(page)); }), 0u);
  ASSERT_EQ(pages.size(), 4u);
  for (std::size_t i = 0; i < pages.size(); ++i) {
    EXPECT_EQ(pages[i].side, static_cast<std::int32_t>(i % 2)) << i;
    EXPECT_EQ(pages[i].sheet, static_cast<std::int32_t>(i / 2 + 1)) << i;
    EXPECT_GT(pages[i].x_dpi, 0) << i;
    EXPECT_EQ(pages[i].y_dpi, pages[i].x_dpi) << i;
    EXPECT_EQ(pages[i].pixel_bits, 8);
    EXPECT_GT(pages[i].lines, 0);
    EXPECT_EQ(pages[i].bytes.size(), static_cast<std::size_t>(pages[i].stride) * pages[i].lines) << i;
  }
  // No press: the wait ends empty.
  EXPECT_FALSE(signals.Wait(50));
}

TEST_F(PressToPagesTest, ASimplexPressScansFrontsOnly) {
  const auto module = CreateHardwareModule(FindHardwareModules().at(0));
  ASSERT_TRUE(module);
  ScanJob job(*module, true);
  ModuleFacts facts;
  ASSERT_TRUE(job.Select(facts));
  ButtonSignals signals(kName);
  std::vector<simscanner::SheetSpec> sheets(2);
  for (auto& sheet : sheets) sheet.length = 600;
  server_->LoadSheets(sheets);
  SignalPress("SIMPLEX", 1, false);
  const auto pressed = signals.Wait(1000);
  ASSERT_TRUE(pressed);
  EXPECT_EQ(pressed->channel, "SIMPLEX");
  EXPECT_FALSE(pressed->configure);
  std::vector<Page> pages;
  EXPECT_EQ(job.Run(pressed->channel, [&](Page&& page) { pages.push_back(std::move(page)); }), 0u);
  ASSERT_EQ(pages.size(), 2u);
  for (std::size_t i = 0; i < pages.size(); ++i) {
    EXPECT_EQ(pages[i].side, 0);
    EXPECT_EQ(pages[i].sheet, static_cast<std::int32_t>(i + 1));
  }
}

std::string Program() { return pw::testing::BuildOutput("outside/buttonscanapp/pw5150-buttonscan"); }

TEST(ButtonScanProgramTest, HelpAndBadArguments) {
  const auto run = [](const std::vector<std::string>& args) {
    return pw::testing::ChildProcess::Spawn(Program(), args).Wait(std::chrono::seconds(20)).value_or(-1);
  };
  EXPECT_EQ(run({"--help"}), 0);
  EXPECT_EQ(run({"--wait", "soon"}), 2);
  EXPECT_EQ(run({"--pages"}), 2);
  EXPECT_EQ(run({"--frobnicate"}), 2);
}
#if defined(__x86_64__)
// The program itself, in the 64-bit build: a press makes a PNG per side, named
// by sheet and side and carrying the resolution.
TEST_F(PressToPagesTest, TheProgramWritesAPngPerSide) {
  std::vector<simscanner::SheetSpec> sheets(2);
  for (auto& sheet : sheets) sheet.length = 600;
  server_->LoadSheets(sheets);
  const std::filesystem::path pages = std::filesystem::path(std::getenv("PW5150_ROOT")) / "pages";
  testing::ProgramWithOutput program(Program(), {"--once", "--wait", "60000", "--pages", pages.string()},
                                    std::filesystem::path(std::getenv("PW5150_ROOT")) / "program.out");
  // It says so once every object it waits on is made.
  ASSERT_TRUE(program.WaitForOutput("waiting for a button", std::chrono::seconds(60))) << program.Output();
  SignalPress("DUPLEX", 1, false);
  EXPECT_EQ(program.Wait(std::chrono::seconds(60)), 0) << program.Output();
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(pages)) {
    names.insert(entry.path().filename().string());
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(bytes.find("pHYs"), std::string::npos) << entry.path();
  }
  EXPECT_EQ(names, (std::set<std::string>{"page-001-front.png", "page-001-rear.png", "page-002-front.png",
                                          "page-002-rear.png"}));

  // The same folder again: refused at once, before any wait for a press.
  auto again = pw::testing::ChildProcess::Spawn(Program(), {"--once", "--wait", "60000", "--pages", pages.string()});
  EXPECT_EQ(again.Wait(std::chrono::seconds(20)), 1);
}

#endif

TEST(LowMemoryTest, FitsTheValueFieldAndEndsAtTheGuardPage) {
  LowMemory memory(100, true);
  ASSERT_TRUE(memory.ok());
  EXPECT_GT(memory.value(), 0);
  EXPECT_TRUE(memory.SetText(std::string(99, 'a')));
  EXPECT_FALSE(memory.SetText(std::string(100, 'a')));
  EXPECT_DEATH(memory.data()[100] = 1, "");
}

}  // namespace
}  // namespace pw::buttonscanapp
