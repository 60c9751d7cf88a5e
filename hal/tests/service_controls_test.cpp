// The order of the service's device, power and session events for its own scanner, through the control hook.
#include <gtest/gtest.h>

#include <cstring>

#include "console_session.h"
#include "device_notifications.h"
#include "platform/sync/wait.h"
#include "platform/win_error.h"
#include "scanner_fixture.h"
#include "service_controls.h"

namespace pw::hal::service {
namespace {

class ServiceControlsTest : public testing::ScannerTest {
 protected:
  std::size_t SessionEvents(std::uint32_t event) {
    std::size_t n = 0;
    for (const auto& call : Lld().calls) {
      if (call.code != LLD_CC_SESSION_STATE_CHANGED || call.bytes_in.size() != 4) continue;
      std::uint32_t value = 0;
      std::memcpy(&value, call.bytes_in.data(), 4);
      n += value == event ? 1 : 0;
    }
    return n;
  }
};

TEST_F(ServiceControlsTest, TheOwnScannerFollowsDevicePowerAndSessionEventsInOrder) {
  InstanceConfiguration configuration;
  configuration.symbolic_name = testing::kDevicePath;
  CKELHALServiceModuleT module(configuration);
  const auto online = CreateDeviceOnlineEvent(configuration.symbolic_name);
  ASSERT_TRUE(online.IsValid());
  MakeScanner().reset();  // the fake LLD's folder
  auto own = std::make_unique<CKELHALScanner>(&module, testing::kDevicePath, u"libPW5150LD.so", u"", true);
  module.SetOwnScanner(own.get());

  struct Step {
    std::uint32_t control;
    std::uint32_t event_type;
    bool online;
    bool thread;
    std::size_t opens;
    std::size_t resumes;  // 0x4112 sent so far
    std::size_t disconnects;  // 0x8024 sent so far
  };
  const Step steps[] = {
      {kControlDeviceEvent, kDeviceArrival, true, true, 1, 0, 0},
      {kControlPowerEvent, 18, true, true, 1, 1, 0},  // resume: no second thread, 0x4112 only
      {kControlDeviceEvent, kDeviceQueryRemoveFailed, true, true, 1, 1, 0},  // the device is still there
      {kControlSessionChange, 3, true, true, 1, 1, 0},  // remote sessions stop at the log
      {kControlSessionChange, 7, true, true, 1, 1, 0},  // the own scanner passes no session code on
      {kControlPowerEvent, 10, true, true, 1, 1, 0},  // power status changes reach nobody
      {kControlPowerEvent, 4, true, false, 1, 1, 1},  // suspend stops and disconnects
      {kControlPowerEvent, 6, true, true, 2, 2, 1},  // resume connects again
      {kControlDeviceEvent, kDeviceRemoveComplete, false, false, 2, 2, 2},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(::testing::Message() << "control " << step.control << " event 0x" << std::hex << step.event_type);
    EXPECT_EQ(HandleServiceControl(module, online, step.control, step.event_type, testing::kDevicePath), 0u);
    EXPECT_EQ(platform::sync::WaitForSingleObject(online, 0) == win::WAIT_OBJECT_0, step.online);
    EXPECT_EQ(own->DeviceThreadRuns(), step.thread);
    EXPECT_EQ(Lld().CountOf(LLD_CC_OPEN_DEVICE), step.opens);
    EXPECT_EQ(SessionEvents(0x4112), step.resumes);
    EXPECT_EQ(SessionEvents(0x8024), step.disconnects);
  }
  EXPECT_EQ(SessionEvents(0x4012) + SessionEvents(0x4006) + SessionEvents(7) + SessionEvents(0x8002), 0u);
  module.SetOwnScanner(nullptr);
}

// Two clients of one session hold the buttons: the own scanner polls only while
// the console shows another session and once both have let go.
TEST_F(ServiceControlsTest, ButtonPollingFollowsTheConsoleAndTheRegisteredClients) {
  InstanceConfiguration configuration;
  configuration.symbolic_name = testing::kDevicePath;
  CKELHALServiceModuleT module(configuration);
  module.SetProcessProbe([](std::uint32_t) { return true; });
  const auto online = CreateDeviceOnlineEvent(configuration.symbolic_name);
  MakeScanner().reset();  // the fake LLD's folder
  CKELHALScanner own(&module, testing::kDevicePath, u"libPW5150LD.so", u"", true);
  module.SetOwnScanner(&own);
  auto first = std::make_shared<CKELHALScanner>(&module, testing::kDevicePath, u"libPW5150LD.so", u"", false);
  auto second = std::make_shared<CKELHALScanner>(&module, testing::kDevicePath, u"libPW5150LD.so", u"", false);
  module.AddScanner(first);
  module.AddScanner(second);
  module.RegisterClient(first.get(), 100);
  module.RegisterClient(second.get(), 101);
  EXPECT_FALSE(own.ButtonPollingEnabled());

  SetActiveConsoleSessionForTesting(testing::kSession + 1);
  HandleServiceControl(module, online, kControlSessionChange, 1);
  EXPECT_TRUE(own.ButtonPollingEnabled());
  SetActiveConsoleSessionForTesting(testing::kSession);
  HandleServiceControl(module, online, kControlSessionChange, 2);  // only a console connect re-decides
  EXPECT_TRUE(own.ButtonPollingEnabled());
  HandleServiceControl(module, online, kControlSessionChange, 1);
  EXPECT_FALSE(own.ButtonPollingEnabled());

  module.UnregisterClient(first.get());
  EXPECT_FALSE(own.ButtonPollingEnabled());
  module.UnregisterClient(second.get());
  EXPECT_TRUE(own.ButtonPollingEnabled());
  module.SetOwnScanner(nullptr);
}

}  // namespace
}  // namespace pw::hal::service
