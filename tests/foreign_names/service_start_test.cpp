// The HAL service copy, started as root, against whatever another local account left under its objects' names.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <unistd.h>

#include "foreign_entries.h"
#include "device_notifications.h"
#include "platform/text.h"
#include "running_service.h"

namespace pw::testing {
namespace {

class ServiceStartPastForeignNames : public RunningServiceTest, public ::testing::WithParamInterface<Leaving> {};

// The engine's access event made first by another account kept the copy off
// the bus for as long as that account held it; the copy now starts, is
// online and scans, within the fixture's deadline, whatever was left.
TEST_P(ServiceStartPastForeignNames, TheCopyStartsAndScans) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another account";
  OpenSharedFolderToAll();
  std::optional<ChildProcess> other;
  ASSERT_TRUE(LeaveAsAnotherAccount(GetParam(), ScanObjectNames(device_path_, kSerial), other))
      << "the other account could not leave " << GetParam().what;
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
