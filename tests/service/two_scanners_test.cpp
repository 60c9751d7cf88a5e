// Two simulated scanners installed and registered one after the other, each scanned through its own HAL service copy.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bus_name.h"
#include "hal/coclasses.h"
#include "platform/registry/registry.h"
#include "platform/stillimage/class_key.h"
#include "program_run.h"
#include "scan_bus.h"
#include "testing/child_process.h"

namespace {

using ::testing::HasSubstr;
using pw::scan::testing::LogText;
using pw::scan::testing::ProgramRun;
using pw::scan::testing::Root;
using pw::scan::testing::RunProgram;
using pw::testing::ChildProcess;
namespace fs = std::filesystem;

struct Scanner {
  const char* serial;
  const char* sheets;
  const char* instance;
  std::size_t digit;
};
// Sheet counts apart, so that pages from the wrong feeder show.
constexpr Scanner kScanners[] = {{"TWOSCN01", "1", "0000", 0}, {"TWOSCN02", "2", "0001", 1}};

// As the README installs them, with no --digit: each copy running as a service.
class TwoScanners : public pw::scan::testing::ScanBusTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ScanBusTest::SetUp());
    for (const Scanner& scanner : kScanners) {
      simulators_.push_back(
          ChildProcess::Spawn(PW5150_SIMD_PROGRAM, {"--serial", scanner.serial, "--exec", std::string("load ") + scanner.sheets}));
      const fs::path socket = Root() / "objects" / "simscanner" / (std::string(scanner.serial) + ".sock");
      for (int i = 0; i < 400 && !fs::exists(socket); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
      ASSERT_TRUE(fs::exists(socket)) << "pw5150-simd did not start for " << scanner.serial;
      ASSERT_NO_FATAL_FAILURE(Setup(std::string("install --simulator --serial ") + scanner.serial));
      ASSERT_NO_FATAL_FAILURE(Setup(std::string("hal --instance ") + scanner.instance));
    }
    ASSERT_NO_FATAL_FAILURE(Setup("inproc"));
    for (const Scanner& scanner : kScanners) {
      const std::string copy = "PW5150HS_" + std::string(scanner.instance) + "_" + std::to_string(scanner.digit);
      copies_.push_back(ChildProcess::Spawn((Root() / "programfiles" / copy).string(), {}));
      for (int i = 0; i < 400 && !OnBus(scanner.digit); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
      ASSERT_TRUE(OnBus(scanner.digit)) << copy << " is not on the bus";
    }
  }
  void TearDown() override {
    for (ChildProcess& copy : copies_) copy.Kill();
    bus_.reset();
    for (ChildProcess& simulator : simulators_) simulator.Kill();
  }

  static void Setup(const std::string& args) {
    const ProgramRun run = RunProgram(PW5150_DEVINSTALL_PROGRAM, args);
    ASSERT_EQ(run.exit_code, 0) << args << "\n" << run.output;
  }
  bool OnBus(std::size_t digit) const {
    return RunProgram("dbus-send", "--bus='" + bus_->address() +
                                       "' --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.NameHasOwner "
                                       "string:" + pw::hal::bus::BusNameOf(pw::hal::kScannerCoclasses[digit]))
               .output.find("boolean true") != std::string::npos;
  }
  static ProgramRun Scan(const Scanner& scanner, const fs::path& pages) {
    return RunProgram(PW5150_SCAN_PROGRAM, std::string("--device ") + scanner.serial + " --mode gray --resolution 200 --output '" +
                                               pages.string() + "'");
  }

  std::vector<ChildProcess> simulators_;
  std::vector<ChildProcess> copies_;
};

TEST_F(TwoScanners, EachScanGoesThroughItsOwnCopyToItsOwnFeeder) {
  for (const Scanner& scanner : kScanners) {
    const fs::path pages = Root() / scanner.serial;
    const ProgramRun run = Scan(scanner, pages);
    ASSERT_EQ(run.exit_code, 0) << run.output;
    EXPECT_THAT(run.output, HasSubstr("HAL service copy (" +
                                      pw::hal::bus::BusNameOf(pw::hal::kScannerCoclasses[scanner.digit]) + ")"));
    const int sheets = std::stoi(scanner.sheets);
    EXPECT_THAT(run.output, HasSubstr(std::to_string(2 * sheets) + " page(s) of " + scanner.sheets + " sheet(s)"))
        << run.output;
  }

  // A device key that names another scanner's class (as two copies of one
  // digit once left it) is not followed to that scanner's feeder.
  pw::registry::Key second;
  ASSERT_EQ(second.Open(pw::registry::HKEY_LOCAL_MACHINE, pw::stillimage::InstanceKeyPath(kScanners[1].instance),
                        pw::registry::KEY_ALL_ACCESS),
            0u);
  ASSERT_EQ(second.SetString("HAL_CLSID", pw::com::FormatGuid(pw::hal::kScannerCoclasses[0])), 0u);
  const fs::path pages = Root() / "misrouted";
  const ProgramRun run = Scan(kScanners[1], pages);
  EXPECT_EQ(run.exit_code, 1) << run.output;
  EXPECT_THAT(run.output, HasSubstr("registered for PW5150HS_0000_0, the copy of the scanner TWOSCN01 (instance "
                                    "0000), not for this scanner (instance 0001)"));
  EXPECT_FALSE(fs::exists(pages / "page-001-front.png"));
}

}  // namespace
