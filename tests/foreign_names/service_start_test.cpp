// The HAL service copy, started as root, against whatever another local account left under its objects' names.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <system_error>
#include <string>
#include <unistd.h>

#include "foreign_entries.h"
#include "device_notifications.h"
#include "platform/text.h"
#include "running_service.h"

namespace pw::testing {
namespace {

class ServiceStartPastForeignNames : public RunningServiceTest, public ::testing::WithParamInterface<Leaving> {
 protected:
  // Each case its own root, with its own installed scanner, bus and objects:
  // run whole, one process meets them all.
  void SetUp() override {
    process_root_ = std::getenv("PW5150_ROOT");
    case_root_ = process_root_ / "cases" / GetParam().what;
    std::filesystem::create_directories(case_root_);
    // The other account reaches the shared objects folder below it.
    for (const std::filesystem::path& folder : {process_root_, case_root_.parent_path()}) {
      std::filesystem::permissions(folder, std::filesystem::perms::group_exec | std::filesystem::perms::others_exec,
                                   std::filesystem::perm_options::add);
    }
    ASSERT_EQ(::setenv("PW5150_ROOT", case_root_.c_str(), 1), 0);
    RunningServiceTest::SetUp();
  }
  // What the other account left goes once the copy and the simulator have ended.
  void TearDown() override {
    RunningServiceTest::TearDown();
    other_.reset();
    ::setenv("PW5150_ROOT", process_root_.c_str(), 1);
    std::error_code ignored;
    std::filesystem::remove_all(case_root_, ignored);
  }
  std::filesystem::path process_root_;
  std::filesystem::path case_root_;
  std::optional<LeftByAnotherAccount> other_;
};

// The engine's access event made first by another account kept the copy off
// the bus for as long as that account held it; the copy now starts, is
// online and scans, within the fixture's deadline, whatever was left.
TEST_P(ServiceStartPastForeignNames, TheCopyStartsAndScans) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another account";
  OpenSharedFolderToAll();
  other_.emplace(GetParam(), ScanObjectNames(device_path_, kSerial));
  ASSERT_TRUE(other_->left()) << "the other account could not leave " << GetParam().what;
  // Started as the service manager starts it; an open of the online event by
  // name before the copy made its own could find the other account's.
  service_ = ChildProcess::Spawn(copy_, {});
  ASSERT_TRUE(WaitUntil([&] { return CopyOnBus() == service_->pid(); }, kDeadline)) << "the service is not on the bus";
  online_ = platform::sync::NamedEvent::Open(hal::service::DeviceOnlineEventName(*platform::Utf8ToUtf16(device_path_)),
                                             platform::sync::Access::Synchronize);
  ASSERT_TRUE(online_.IsValid());
  EXPECT_TRUE(WaitOnline(true));
  ASSERT_NO_FATAL_FAILURE(SendToSimulator("load 1"));
  std::vector<scan::ScannedPage> pages;
  const scan::BatchResult batch = ScanThroughService(pages);
  EXPECT_TRUE(batch.ok) << batch.failure;
  EXPECT_EQ(pages.size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(LeftByAnotherAccount, ServiceStartPastForeignNames, ::testing::ValuesIn(Leavings()),
                         [](const ::testing::TestParamInfo<Leaving>& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace pw::testing
