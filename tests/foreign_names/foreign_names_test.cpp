// Root's scans through the LLD and the engine against whatever another local account left under the names of root's objects.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>
#include <sys/wait.h>
#include <unistd.h>

#include "foreign_entries.h"
#include "platform/root.h"
#include "platform/stillimage/device_path.h"
#include "simscanner/device_options.h"

namespace pw::testing {
namespace {

using ::testing::HasSubstr;

struct RunResult {
  int exit_code = -1;
  std::string output;
};

RunResult Scan(const std::string& serial, const std::string& args) {
  RunResult run;
  const std::string command =
      std::string("'") + PW5150_SCAN_PROGRAM + "' --serial " + serial + " " + args + " 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  std::array<char, 4096> buffer;
  std::size_t got = 0;
  while ((got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) run.output.append(buffer.data(), got);
  const int status = ::pclose(pipe);
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

// Where `leaving` stands among all that is left: a number that names its case.
std::size_t CaseNumber(const Leaving& leaving) {
  const std::vector<Leaving>& all = Leavings();
  return static_cast<std::size_t>(std::find_if(all.begin(), all.end(), [&](const Leaving& one) {
                                    return std::string_view(one.what) == leaving.what;
                                  }) - all.begin());
}

class ForeignNames : public ::testing::TestWithParam<Leaving> {};

// Each thing left once failed every later root scan of the scanner at its
// open, through the LLD and through the engine alike, until it went.
TEST_P(ForeignNames, RootScansThroughTheLldAndTheEngineComplete) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another account";
  OpenSharedFolderToAll();
  // Each case its own scanner and page folders: run whole, one process meets
  // them all, and no case may find what another left or wrote.
  const std::string serial = "FOREIGN" + std::to_string(CaseNumber(GetParam()));
  const std::string path =
      platform::stillimage::BuildDevicePath({simscanner::kVendorId, simscanner::kProductId, serial});
  const LeftByAnotherAccount other(GetParam(), ScanObjectNames(path, serial));
  ASSERT_TRUE(other.left()) << "the other account could not leave " << GetParam().what;

  const std::filesystem::path pages =
      platform::AreaFolder(platform::Area::Objects).parent_path() / "pages" / GetParam().what;
  const RunResult lld = Scan(serial, "--sheets 1 --output '" + (pages / "lld").string() + "'");
  EXPECT_EQ(lld.exit_code, 0) << lld.output;
  EXPECT_THAT(lld.output, HasSubstr("2 page(s) of 1 sheet(s) written"));
  const RunResult engine =
      Scan(serial, "--sheets 1 --mode jpeg --resolution 300 --output '" + (pages / "engine").string() + "'");
  EXPECT_EQ(engine.exit_code, 0) << engine.output;
  EXPECT_THAT(engine.output, HasSubstr("2 page(s) of 1 sheet(s) written"));
}

INSTANTIATE_TEST_SUITE_P(LeftByAnotherAccount, ForeignNames, ::testing::ValuesIn(Leavings()),
                         [](const ::testing::TestParamInfo<Leaving>& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace pw::testing
