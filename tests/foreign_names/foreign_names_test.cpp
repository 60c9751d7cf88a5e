// Root's scans through the LLD and the engine after another local account tried to plant under the names of root's objects.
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

// Where `planting` stands among them all: a number that names its case.
std::size_t CaseNumber(const Planting& planting) {
  const std::vector<Planting>& all = Plantings();
  return static_cast<std::size_t>(std::find_if(all.begin(), all.end(), [&](const Planting& one) {
                                    return std::string_view(one.what) == planting.what;
                                  }) - all.begin());
}

class ForeignNames : public ::testing::TestWithParam<Planting> {};

// Each thing another account left under the names of root's objects once
// failed every later root scan of the scanner at its open, through the LLD and
// the engine alike. Root's shared folder now refuses it: nothing appears
// there, and root's scans complete. The names are free when the account tries
// (root's scan makes its objects and they go with it), so that only the
// folder's rights stand in its way.
TEST_P(ForeignNames, RootsFolderRefusesThemAndRootScansThroughTheLldAndTheEngine) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another account";
  ASSERT_TRUE(LayOutSharedFolderAsInstalled()) << "root could not make its shared folder";
  // Each case its own scanner and page folders: run whole, one process meets
  // them all, and no case may find what another left or wrote.
  const std::string serial = "FOREIGN" + std::to_string(CaseNumber(GetParam()));
  const std::string path =
      platform::stillimage::BuildDevicePath({simscanner::kVendorId, simscanner::kProductId, serial});
  const std::vector<std::string> before = SharedFolderListing();
  const PlantedByAnotherAccount other(GetParam(), devinstall::SharedObjectsOf(path));
  ASSERT_EQ(other.outcome(), 0) << "the other account's attempt at " << GetParam().what << " did not go as expected";
  EXPECT_EQ(SharedFolderListing(), before);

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

INSTANTIATE_TEST_SUITE_P(PlantedByAnotherAccount, ForeignNames, ::testing::ValuesIn(Plantings()),
                         [](const ::testing::TestParamInfo<Planting>& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace pw::testing
