// The service's device view: the online event's name and rights, NoButtonPoll, and the order of a device event.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace pw::hal::service
