// The CORVANE plug-in in the ISIS host stand-in on the real engine and the simulated scanner: load, start and end.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <ctime>
#include <memory>

#include <unistd.h>

#include <chrono>
#include <thread>

#include "isishost/isis_host.h"
#include <sys/wait.h>

#include <optional>
#include "isishost/messages.h"
#include "isishost/simulated_site.h"
#include "platform/registry/registry.h"
#include "platform/stillimage/class_key.h"
#include "platform/stillimage/device_path.h"
#include "platform/win_error.h"
#include "simscanner/device_options.h"
#include "simscanner/sim_server.h"
#include "state/paper_table.h"
#include "support/driver_fixture.h"
#include "support/simulated_scanner_fixture.h"

namespace pw::isis::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::StartsWith;

constexpr const char* kSerial = kSimulatedSerial;

TEST_F(SimulatedScanner, LoadsStartsAndEnds) {
  IsisHost& host = *host_;
  ASSERT_EQ(host.Load(), 0);
  // The device list names the scanner by its port and identity.
  const auto devices = host.tags().ListOf(1537);
  ASSERT_EQ(devices.size(), 1u);
  EXPECT_THAT(devices[0], StartsWith("USB  ID#3 - "));
  // A3 is wider than both sources; Legal fits the feeder only.
  const auto papers = host.tags().ListOf(1538);
  EXPECT_EQ(papers.size(), 10u);
  EXPECT_THAT(papers, ::testing::Contains("Legal - 8.5 x 14 in"));

  ASSERT_EQ(host.StartDriver(), 0) << ReadFile(trace_);
  // Tags, the zone and the feeder's values as the scanner reported them.
  EXPECT_EQ(host.tags().Text(5981), "QUILLON Pagewell 5150");
  EXPECT_EQ(host.tags().Number(5928), 1);
  // Flatbed, feeder and duplex, as the engine reports them.
  EXPECT_THAT(host.tags().ListOf(1300), ElementsAre("0", "2", "3", "4"));
  // Both sources; the simulated scanner's feeder centres its paper (ADF alignment 0).
  EXPECT_EQ(host.tags().Number(1283), 0xD0007);
  const auto width = host.tags().RangeOf(256);
  ASSERT_TRUE(width.has_value());
  EXPECT_GT((*width)[1], 0);
  EXPECT_EQ((*width)[1] % (*width)[2], 0);
  EXPECT_EQ(host.tags().Number(256), (*width)[1]);
  const std::string trace = ReadFile(trace_);
  EXPECT_THAT(trace, ::testing::HasSubstr("ADF Alignment"));
  EXPECT_THAT(trace, ::testing::HasSubstr("ADF Hard Max Length"));
  EXPECT_THAT(trace, ::testing::HasSubstr("Out  1: InitializeScanner : \r\n"));
  EXPECT_THAT(trace, ::testing::HasSubstr("Out  1: SetNVRAMValue : \r\n"));  // the first-scan date
  // Setting the resolution moves the y resolution and the zone with it.
  Rational dpi{200, 1};
  ASSERT_EQ(host.Send(kMsgSetRational, 282, reinterpret_cast<std::intptr_t>(&dpi)), 0);
  ASSERT_TRUE(host.tags().RationalOf(283).has_value());
  EXPECT_EQ(host.tags().RationalOf(283)->numerator, 200);
  EXPECT_LT((*host.tags().RangeOf(256))[1], (*width)[1]);

  EXPECT_EQ(host.EndDriver(), 0);
}

TEST_F(SimulatedScanner, AStartAfterAnEndBindsAndStartsTheEngineAgain) {
  ASSERT_EQ(host_->Load(), 0);
  ASSERT_EQ(host_->EndDriver(), 0);
  server_->ForceLampWarmup(3);
  EXPECT_EQ(host_->StartDriver(), 0) << ReadFile(trace_);
  EXPECT_THAT(ReadFile(trace_), ::testing::HasSubstr("LoadDrvDll - DriverLoad : 1 "));
  EXPECT_EQ(host_->EndDriver(), 0);
  EXPECT_THAT(ReadFile(trace_), ::testing::HasSubstr("FreeDrvDll"));
}

TEST_F(SimulatedScanner, TwoScannersGiveTwoEntriesOnce) {
  simscanner::DeviceOptions options;
  options.serial = "ISIS0002";
  simscanner::SimServer second(options);
  InstallSimulatedDevice("ISIS0002", "0000", "PW5150");
  ASSERT_EQ(host_->Load(), 0);
  auto devices = host_->tags().ListOf(1537);
  ASSERT_EQ(devices.size(), 2u);
  EXPECT_THAT(devices[0], StartsWith("USB  ID#0 - "));
  EXPECT_THAT(devices[1], StartsWith("USB  ID#3 - "));
  std::int32_t present = 0;
  ASSERT_EQ(host_->Send(kMsgGetNumber, 5928, reinterpret_cast<std::intptr_t>(&present)), 0);
  EXPECT_EQ(present, 1);
  EXPECT_EQ(host_->tags().ListOf(1537), devices);  // listed again from the first entry, not doubled
  host_->EndDriver();
}

// The 64-bit holder program of this build or, for the 32-bit build, of a 64-bit build beside it.
std::optional<std::filesystem::path> AccessHolder() {
  for (const char* candidate : {ACCESS_HOLDER, PW5150_SOURCE_DIR "/build/default/isis/tests/isis_access_holder",
                                PW5150_SOURCE_DIR "/build/asan/isis/tests/isis_access_holder"}) {
    if (*candidate != '\0' && std::filesystem::exists(candidate)) return candidate;
  }
  return std::nullopt;
}

// A 64-bit engine client holds the scanner's access event: the driver's first
// contact waits for it and goes on once it is given back, in either width.
TEST_F(SimulatedScanner, A64BitEngineClientExcludesTheDriver) {
  const auto holder = AccessHolder();
  if (!holder) GTEST_SKIP() << "no 64-bit build with the access holder";
  std::string name = "Global\\CVDrv2006ACCESS";
  for (char c : stillimage::BuildDevicePath({simscanner::kVendorId, simscanner::kProductId, kSerial})) {
    if (std::isalnum(static_cast<unsigned char>(c))) name += c;
  }
  const auto folder = trace_.parent_path();
  std::filesystem::create_directories(folder);
  // Started directly: the kernel runs a 64-bit program from either width.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    execl(holder->c_str(), holder->c_str(), name.c_str(), folder.c_str(), "1500", static_cast<char*>(nullptr));
    _exit(127);
  }
  for (int i = 0; i < 200 && !std::filesystem::exists(folder / "held"); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_TRUE(std::filesystem::exists(folder / "held"));
  ASSERT_EQ(host_->Load(), 0);
  EXPECT_TRUE(std::filesystem::exists(folder / "released"));  // not before the other client let go
  EXPECT_EQ(host_->StartDriver(), 0);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  host_->EndDriver();
}

}  // namespace
}  // namespace pw::isis::testing
