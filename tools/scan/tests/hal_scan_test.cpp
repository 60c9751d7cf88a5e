// pw5150-scan through the in-process HAL, a private bus and the HAL service copy the bus starts, as ./pw5150.sh scan runs it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "program_run.h"
#include "scan_bus.h"
#include "testing/child_process.h"
#include "testing/private_dbus_daemon.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using pw::scan::testing::LogText;
using pw::testing::ChildProcess;

using pw::scan::testing::Root;
using HalScan = pw::scan::testing::ScanBusTest;

TEST_F(HalScan, AFailureNamesTheSheetAndSideInPlainWords) {
  struct Case {
    const char* fault;
    const char* message;
  };
  const Case cases[] = {
      {"jam@2", "the scan stopped: sheet 2 (front): an item is jammed in the scanner (driver code 2)\n"},
      {"unplug@2", "the scan stopped: sheet 2 (front): the scanner was disconnected (driver code 32768): connect it"},
  };
  for (const Case& c : cases) {
    const std::filesystem::path log = Root() / (std::string(c.fault) + ".log");
    ChildProcess scan = StartScan({"--sheets", "3", "--fault", c.fault, "--output", (Root() / c.fault).string()}, log);
    EXPECT_EQ(scan.Wait(std::chrono::seconds(120)), 1) << LogText(log);
    EXPECT_THAT(LogText(log), HasSubstr("through the in-process HAL")) << c.fault;
    EXPECT_THAT(LogText(log), HasSubstr(c.message)) << c.fault;
  }
}

// Two scanners side by side in one root, each through its own service copy:
// neither reads the other's feeder.
TEST_F(HalScan, TwoScannersScanSideBySide) {
  ChildProcess first = StartScan({"--serial", "SIDE1", "--sheets", "2", "--output", (Root() / "one").string()},
                                 Root() / "one.log");
  ChildProcess second = StartScan({"--serial", "SIDE2", "--sheets", "2", "--output", (Root() / "two").string()},
                                  Root() / "two.log");
  EXPECT_EQ(first.Wait(std::chrono::seconds(120)), 0) << LogText(Root() / "one.log");
  EXPECT_EQ(second.Wait(std::chrono::seconds(120)), 0) << LogText(Root() / "two.log");
  EXPECT_THAT(LogText(Root() / "one.log"), HasSubstr("4 page(s) of 2 sheet(s)"));
  EXPECT_THAT(LogText(Root() / "two.log"), HasSubstr("4 page(s) of 2 sheet(s)"));
}

// A second scan of the serial a running scan serves is refused at once, naming
// the program that holds it and advice that works: another serial, not --device
// (which would wait for the first scan and then read "in use").
TEST_F(HalScan, TheSameSerialIsRefusedNamingItsHolderAndAServingSerial) {
  ChildProcess first = StartScan({"--sheets", "20", "--output", (Root() / "one").string()}, Root() / "one.log");
  for (int i = 0; i < 3000 && LogText(Root() / "one.log").find("Simulated PW5150 running") == std::string::npos; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  const std::filesystem::path log = Root() / "two.log";
  ChildProcess second = StartScan({"--sheets", "1", "--output", (Root() / "two").string()}, log);
  EXPECT_EQ(second.Wait(std::chrono::seconds(10)), 1) << LogText(log);
  EXPECT_THAT(LogText(log), HasSubstr("pw5150-scan (process " + std::to_string(first.pid()) +
                                      ") is scanning from its own simulated scanner SIM0001: wait for that scan to "
                                      "end, or scan beside it with another serial (--serial SIM0002)"));
  EXPECT_THAT(LogText(log), Not(HasSubstr("--device")));

  const std::filesystem::path advised = Root() / "three.log";
  ChildProcess third =
      StartScan({"--serial", "SIM0002", "--sheets", "1", "--output", (Root() / "three").string()}, advised);
  EXPECT_EQ(third.Wait(std::chrono::seconds(120)), 0) << LogText(advised);
  EXPECT_THAT(LogText(advised), HasSubstr("2 page(s) of 1 sheet(s)"));
}

// The bus goes while the batch runs: the scan ends promptly and names the page
// and what happened, instead of reading the last call's record as this one's.
TEST_F(HalScan, ABusThatGoesMidBatchEndsTheScanWithTheSheetAndSide) {
  const std::filesystem::path log = Root() / "scan.log";
  ChildProcess scan = StartScan({"--sheets", "2", "--output", (Root() / "pages").string()}, log);
  for (int i = 0; i < 3000 && LogText(log).find("page-001-front.png") == std::string::npos; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  bus_->Kill();
  EXPECT_EQ(scan.Wait(std::chrono::seconds(30)), 1) << LogText(log);
  EXPECT_THAT(LogText(log), HasSubstr("the scan stopped: sheet 1 (rear): the scanner service stopped or the bus went "
                                   "away (0x80010108)"));
}

}  // namespace
