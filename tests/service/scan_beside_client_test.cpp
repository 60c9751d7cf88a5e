// pw5150-scan through the HAL service copy while other clients hold objects of it, and through a copy that does not watch its scanner.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "device_notifications.h"
#include "platform/root.h"
#include "platform/stillimage/device_path.h"
#include "platform/sync/named_event.h"
#include "platform/text.h"
#include "program_run.h"
#include "raw_hal_client.h"
#include "scan_bus.h"
#include "testing/child_process.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using pw::scan::testing::LogText;
using pw::testing::ChildProcess;
using pw::testing::RawHalClient;

using pw::scan::testing::Root;

class ScanBesideClient : public pw::scan::testing::ScanBusTest {
 protected:
  // Runs pw5150-scan to its end; its exit code, its output in `log`.
  static int Scan(const std::vector<std::string>& args, const std::filesystem::path& log) {
    return StartScan(args, log).Wait(std::chrono::seconds(120)).value_or(-1);
  }
};

// A first run leaves the copy it started serving another client's object; a
// later run of another scanner, installed where the first one was, reaches its
// own scanner all the same, and so does a run of the first one's serial again.
TEST_F(ScanBesideClient, ARunReachesItsScannerWhileAnotherClientHoldsAnObjectOfTheCopy) {
  const std::filesystem::path first = Root() / "first.log";
  ChildProcess run = StartScan({"--serial", "BESIDE01", "--sheets", "1", "--output", (Root() / "first").string()}, first);
  for (int i = 0; i < 3000 && LogText(first).find("page-001-front.png") == std::string::npos; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // The copy ends 5 s after its last object: this one keeps it.
  RawHalClient other;
  const auto [created, idle] = other.CreateInstance();
  ASSERT_EQ(created, 0);
  ASSERT_EQ(run.Wait(std::chrono::seconds(120)), 0) << LogText(first);

  for (const char* serial : {"BESIDE02", "BESIDE01"}) {
    const std::filesystem::path log = Root() / (std::string(serial) + ".log");
    EXPECT_EQ(Scan({"--serial", serial, "--sheets", "1", "--output", (Root() / serial).string()}, log), 0)
        << LogText(log);
    EXPECT_THAT(LogText(log), HasSubstr("2 page(s) of 1 sheet(s)")) << serial;
  }
}

// An installed scanner whose copy the bus starts by itself, as a plain local
// server that does not watch its scanner: the device-online event root's
// set-up made says the scanner is there, and a scan through the copy works;
// once the event says it is gone, the scan names the scanner as offline to its
// copy and what starts a copy that watches it; once the event is not there at
// all, the scan names the missing object and what root runs.
TEST_F(ScanBesideClient, AScanThroughAPlainLocalServerWorksUntilTheOnlineEventSaysTheScannerIsGone) {
  ChildProcess simulator = ChildProcess::Spawn(PW5150_SIMD_PROGRAM, {"--serial", "OFFL0001", "--exec", "load 1"});
  const std::filesystem::path socket = Root() / "objects" / "simscanner" / "OFFL0001.sock";
  for (int i = 0; i < 2000 && !std::filesystem::exists(socket); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(std::filesystem::exists(socket));
  for (const std::vector<std::string>& step : {std::vector<std::string>{"install", "--simulator", "--serial", "OFFL0001"},
                                               std::vector<std::string>{"hal", "--instance", "0000"},
                                               std::vector<std::string>{"inproc"}}) {
    ChildProcess setup = ChildProcess::Spawn(PW5150_DEVINSTALL_PROGRAM, step);
    ASSERT_EQ(setup.Wait(std::chrono::seconds(30)), 0) << step.front();
  }

  const std::filesystem::path present = Root() / "present.log";
  EXPECT_EQ(Scan({"--device", "OFFL0001", "--output", (Root() / "present").string()}, present), 0) << LogText(present);
  EXPECT_THAT(LogText(present), HasSubstr("2 page(s) of 1 sheet(s)"));

  const auto path = pw::platform::Utf8ToUtf16(pw::platform::stillimage::BuildDevicePath({0xF0E5, 0x5150, "OFFL0001"}));
  ASSERT_TRUE(path.has_value());
  auto online = pw::platform::sync::NamedEvent::Open(pw::hal::service::DeviceOnlineEventName(*path),
                                                     pw::platform::sync::Access::All);
  ASSERT_TRUE(online.IsValid());
  ASSERT_TRUE(online.Reset());

  const std::filesystem::path log = Root() / "offline.log";
  EXPECT_EQ(Scan({"--device", "OFFL0001", "--output", (Root() / "pages").string()}, log), 1);
  const std::string copy = (Root() / "programfiles" / "PW5150HS_0000_0").string();
  EXPECT_THAT(LogText(log), HasSubstr("the scanner OFFL0001 counts as offline to its HAL service copy PW5150HS_0000_0"));
  EXPECT_THAT(LogText(log), HasSubstr("Start PW5150HS_0000_0 as a service (" + copy + " run with no switch)"));
  EXPECT_THAT(LogText(log), Not(HasSubstr("0x80004005")));

  // An event that is not there at all (as before root's boot step ran) is no
  // copy's to set: the scan names it and what root runs.
  std::string name = pw::platform::Utf16ToUtf8(pw::hal::service::DeviceOnlineEventName(*path)).value_or("");
  name.erase(0, name.find('\\') + 1);  // the name in the global folder
  online = {};
  const std::filesystem::path objects = pw::platform::AreaFolder(pw::platform::Area::Objects) / "global";
  for (const char* extension : {".obj", ".tok"}) {
    std::filesystem::remove(objects / (pw::platform::EncodeNameComponent(name) + extension));
  }
  const std::filesystem::path missing = Root() / "missing.log";
  EXPECT_EQ(Scan({"--device", "OFFL0001", "--output", (Root() / "missing").string()}, missing), 1);
  EXPECT_THAT(LogText(missing), HasSubstr("the scanner's shared object " + name + " is missing from " + objects.string()));
  EXPECT_THAT(LogText(missing), HasSubstr("run `sudo pw5150-devinstall objects`"));
  EXPECT_THAT(LogText(missing), Not(HasSubstr("counts as offline")));
  simulator.Kill();
}

}  // namespace
