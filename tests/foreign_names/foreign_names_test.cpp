// Root's scans through the LLD and the engine against whatever another local account left under the names of root's objects.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "foreign_entries.h"
#include "platform/root.h"
#include "platform/stillimage/device_path.h"
#include "simscanner/device_options.h"

namespace pw::testing {
namespace {

using ::testing::HasSubstr;

constexpr const char* kSerial = "FOREIGN01";

struct RunResult {
  int exit_code = -1;
  std::string output;
};

RunResult Scan(const std::string& args) {
  RunResult run;
  const std::string command = std::string("'") + PW5150_SCAN_PROGRAM + "' --serial " + kSerial + " " + args + " 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  std::array<char, 4096> buffer;
  std::size_t got = 0;
  while ((got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) run.output.append(buffer.data(), got);
  const int status = ::pclose(pipe);
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

class ForeignNames : public ::testing::TestWithParam<Leaving> {};

// Each thing left once failed every later root scan of the scanner at its
// open, through the LLD and through the engine alike, until it went.
TEST_P(ForeignNames, RootScansThroughTheLldAndTheEngineComplete) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another account";
  OpenSharedFolderToAll();
  const std::string path =
      platform::stillimage::BuildDevicePath({simscanner::kVendorId, simscanner::kProductId, kSerial});
  std::optional<ChildProcess> other;
  ASSERT_TRUE(LeaveAsAnotherAccount(GetParam(), ScanObjectNames(path, kSerial), other))
      << "the other account could not leave " << GetParam().what;

  const std::filesystem::path root = platform::AreaFolder(platform::Area::Objects).parent_path();
  const RunResult lld = Scan("--sheets 1 --output '" + (root / "lld").string() + "'");
  EXPECT_EQ(lld.exit_code, 0) << lld.output;
  EXPECT_THAT(lld.output, HasSubstr("2 page(s) of 1 sheet(s) written"));
  const RunResult engine = Scan("--sheets 1 --mode jpeg --resolution 300 --output '" + (root / "engine").string() + "'");
  EXPECT_EQ(engine.exit_code, 0) << engine.output;
  EXPECT_THAT(engine.output, HasSubstr("2 page(s) of 1 sheet(s) written"));
}

INSTANTIATE_TEST_SUITE_P(LeftByAnotherAccount, ForeignNames, ::testing::ValuesIn(Leavings()),
                         [](const ::testing::TestParamInfo<Leaving>& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace pw::testing
