// The service's device view: the online event's name and rights, NoButtonPoll, and the order of a device event.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "device_notifications.h"
#include "platform/registry/registry.h"
#include "platform/win_error.h"
#include "platform/sync/wait.h"
#include "scanner_fixture.h"

namespace pw::hal::service {
namespace {

TEST(DeviceNotificationsTest, TheOnlineEventIsNamedFromTheDevicePath) {
  const std::pair<std::u16string, std::u16string> cases[] = {
      {u"\\\\?\\usb#vid_f0e5&pid_5150#sn01a#{6bdd1fc6-810f-11d0-bec7-08002be2092f}", u"Global\\KEL_VID_F0E5_PID_5150#SN01A_ON"},
      {u"\\\\?\\usb#pid_5150#sn01#{6bdd1fc6-810f-11d0-bec7-08002be2092f}", u""},
      {u"\\\\?\\usb#vid_f0e5&pid_5150#sn01", u""},
      {u"", u""},
  };
  for (const auto& [path, name] : cases) EXPECT_EQ(DeviceOnlineEventName(path), name);
}

TEST(DeviceNotificationsTest, NoButtonPollCountsOnlyTheDword0x4477) {
  EXPECT_FALSE(NoButtonPoll());
  registry::Key key;
  ASSERT_EQ(key.Create(registry::HKEY_LOCAL_MACHINE, u"software\\lumora\\KEL"), win::ERROR_SUCCESS);
  ASSERT_EQ(key.SetString(u"NoButtonPoll", u"17527"), win::ERROR_SUCCESS);
  EXPECT_FALSE(NoButtonPoll());
  ASSERT_EQ(key.SetDword(u"NoButtonPoll", 0x4478), win::ERROR_SUCCESS);
  EXPECT_FALSE(NoButtonPoll());
  ASSERT_EQ(key.SetDword(u"NoButtonPoll", 0x4477), win::ERROR_SUCCESS);
  EXPECT_TRUE(NoButtonPoll());
}

TEST(DeviceNotificationsTest, ArrivalAndRemovalOfTheCopysDeviceSwitchTheOnlineEventAndOthersAreIgnored) {
  InstanceConfiguration configuration;
  configuration.symbolic_name = testing::kDevicePath;
  configuration.device_instance_id = u"USB\\VID_1234&PID_5150\\SN0001";
  CKELHALServiceModuleT module(configuration);
  const auto online = CreateDeviceOnlineEvent(testing::kDevicePath);
  ASSERT_TRUE(online.IsValid());
  ASSERT_TRUE(online.Set());

  DeviceEvent(module, online, kDeviceRemoveComplete, u"\\\\?\\usb#vid_1234&pid_5150#OTHER#{6bdd1fc6-810f-11d0-bec7-08002be2092f}");
  EXPECT_EQ(platform::sync::WaitForSingleObject(online, 0), win::WAIT_OBJECT_0);
  DeviceEvent(module, online, 0x8001, testing::kDevicePath);
  EXPECT_EQ(platform::sync::WaitForSingleObject(online, 0), win::WAIT_OBJECT_0);
  // The instance id matches too (letter case ignored).
  DeviceEvent(module, online, kDeviceRemoveComplete, u"usb\\vid_1234&pid_5150\\sn0001");
  EXPECT_EQ(platform::sync::WaitForSingleObject(online, 0), win::WAIT_TIMEOUT);
  DeviceEvent(module, online, kDeviceArrival, testing::kDevicePath);
  EXPECT_EQ(platform::sync::WaitForSingleObject(online, 0), win::WAIT_OBJECT_0);
  // Arrival keeps the path in lower case from then on.
  EXPECT_EQ(module.Configuration().symbolic_name.Get(),
            u"\\\\?\\usb#vid_1234&pid_5150#sn0001#{6bdd1fc6-810f-11d0-bec7-08002be2092f}");
}

// Arrivals lower-case the device path on the handler's thread and the loop
// fills in the friendly name, while the device thread and the clients' calls
// read both: every reader sees one whole value, never a text being rewritten.
TEST(DeviceNotificationsTest, TheDeviceNamesAreReadWholeWhileOtherThreadsChangeThem) {
  InstanceConfiguration configuration;
  configuration.symbolic_name = testing::kDevicePath;
  CKELHALServiceModuleT module(configuration);
  const std::u16string lower = u"\\\\?\\usb#vid_1234&pid_5150#sn0001#{6bdd1fc6-810f-11d0-bec7-08002be2092f}";
  const std::u16string names[] = {u"", u"PW5150 front desk", u"PW5150 back office, second floor"};
  std::atomic<bool> done{false};
  std::thread changer([&] {
    const platform::sync::NamedEvent none;
    for (int i = 0; i < 2000; ++i) {
      module.Configuration().symbolic_name = i % 2 ? std::u16string(testing::kDevicePath) : lower;
      DeviceEvent(module, none, kDeviceArrival, testing::kDevicePath);
      module.Configuration().friendly_name = names[i % 3];
    }
    done = true;
  });
  std::size_t torn = 0;
  while (!done) {
    const std::u16string path = module.Configuration().symbolic_name.Get();
    const std::u16string name = module.FriendlyName();
    torn += path != lower && path != testing::kDevicePath ? 1 : 0;
    torn += name != names[0] && name != names[1] && name != names[2] ? 1 : 0;
  }
  changer.join();
  EXPECT_EQ(torn, 0u);
  EXPECT_EQ(module.Configuration().symbolic_name.Get(), lower);
}

}  // namespace
}  // namespace pw::hal::service
