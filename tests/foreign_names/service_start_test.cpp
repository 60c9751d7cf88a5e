// The HAL service copy, started as root, after another local account tried to plant under its objects' names.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

#include "foreign_entries.h"
#include "running_service.h"

namespace pw::testing {
namespace {

class ServiceStartPastForeignNames : public RunningServiceTest, public ::testing::WithParamInterface<Planting> {
 protected:
  void SetUp() override {
    // The other account reaches root's shared folder below the case's root.
    std::filesystem::permissions(std::getenv("PW5150_ROOT"),
                                 std::filesystem::perms::group_exec | std::filesystem::perms::others_exec,
                                 std::filesystem::perm_options::add);
    RunningServiceTest::SetUp();
  }
  // The other account's process goes once the copy and the simulator have ended.
  void TearDown() override {
    RunningServiceTest::TearDown();
    other_.reset();
  }
  std::optional<PlantedByAnotherAccount> other_;
};

// The engine's access event made first by another account kept the copy off
// the bus for as long as that account held it. The install has made the
// copy's objects in root's folder, which refuses the account whatever it
// tries: nothing appears, nothing of root's changes, and the copy starts, is
// online and scans.
TEST_P(ServiceStartPastForeignNames, RootsFolderRefusesThemAndTheCopyStartsAndScans) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another account";
  ASSERT_TRUE(LayOutSharedFolderAsInstalled()) << "root's shared folder is not root's";
  const std::vector<std::string> before = SharedFolderListing();
  other_.emplace(GetParam(), devinstall::SharedObjectsOf(device_path_));
  ASSERT_EQ(other_->outcome(), 0) << "the other account's attempt at " << GetParam().what
                                  << " did not go as expected";
  EXPECT_EQ(SharedFolderListing(), before);
  ASSERT_NO_FATAL_FAILURE(StartService());
  ASSERT_NO_FATAL_FAILURE(SendToSimulator("load 1"));
  std::vector<scan::ScannedPage> pages;
  const scan::BatchResult batch = ScanThroughService(pages);
  EXPECT_TRUE(batch.ok) << batch.failure;
  EXPECT_EQ(pages.size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(PlantedByAnotherAccount, ServiceStartPastForeignNames, ::testing::ValuesIn(Plantings()),
                         [](const ::testing::TestParamInfo<Planting>& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace pw::testing
