// pw5150-scan end to end: the simulated scanner listed, selected and read through the engine driver.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <sys/wait.h>

namespace {

using ::testing::ContainsRegex;
using ::testing::HasSubstr;

struct ScanRun {
  int exit_code = -1;
  std::string output;  // stdout and stderr together
};

ScanRun RunScan(const std::string& args) {
  ScanRun run;
  const std::string command = std::string("'") + PW5150_SCAN_PROGRAM + "' " + args + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  std::array<char, 4096> buffer;
  std::size_t got = 0;
  while ((got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) run.output.append(buffer.data(), got);
  const int status = pclose(pipe);
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

// A serial other than the default shows that the engine selects the device
// that was asked for, not merely the first one it finds.
class ScanClient : public ::testing::TestWithParam<const char*> {};

TEST_P(ScanClient, ReportsTheSimulatedScannerThroughTheEngine) {
  const std::string serial = GetParam();
  const ScanRun run = RunScan("--serial " + serial);
  ASSERT_EQ(run.exit_code, 0) << run.output;
  EXPECT_THAT(run.output, HasSubstr("Scanners the engine lists:")) << run.output;
  EXPECT_THAT(run.output, HasSubstr("serial \"" + serial + "\"")) << run.output;
  EXPECT_THAT(run.output, HasSubstr("Selecting usb:0xf0e5:0x5150:" + serial)) << run.output;
  EXPECT_THAT(run.output, ContainsRegex("\n  serial +" + serial + "\n")) << run.output;
  EXPECT_THAT(run.output, ContainsRegex("\n  ADF simplex scans +[0-9]+\n")) << run.output;
  EXPECT_THAT(run.output, ContainsRegex("status byte [0-9]+, error [0-9]+")) << run.output;
  EXPECT_THAT(run.output, HasSubstr("cannot scan pages yet")) << run.output;
}

INSTANTIATE_TEST_SUITE_P(Serials, ScanClient, ::testing::Values("SIM0001", "PW42Q"));

}  // namespace
