// The device-online test over the HAL service's named events.
#include <gtest/gtest.h>

#include <unistd.h>

#include "platform/sync/named_event.h"
#include "support/util/device_on.h"
#include "testing/child_process.h"

namespace pw::support {
namespace {

using platform::sync::EventOptions;
using platform::sync::NamedEvent;

// A device interface path in the form the HAL service uses, with a vendor, a product, an instance
// part and a trailing class GUID in braces.
constexpr char16_t kPath[] =
    u"\\\\?\\usb#vid_04c5&pid_1234#A1B2C3#{6bdd1fc6-810f-11d0-bec7-08002be2092f}";
// The event name that kPath should map to: the vid and pid parts are upper-cased, the '&' between
// them becomes '_', and the instance part is kept.
constexpr char16_t kName[] = u"Global\\KEL_VID_04C5_PID_1234#A1B2C3_ON";

// A path maps to an event name only when it holds "VID_" before the expected class GUID. A path
// with no VID_, with another GUID, with the GUID before VID_, or an empty path gives no name.
TEST(UtilDeviceOnTest, EventNameFromTheDevicePath) {
  struct Case {
    std::u16string path;
    std::optional<std::u16string> name;
  };
  const Case cases[] = {
      {kPath, std::u16string(kName)},
      {u"\\\\?\\USB#VID_04C5&PID_1234&MI_00#7&1&0#{6BDD1FC6-810F-11D0-BEC7-08002BE2092F}\\x",
       std::u16string(u"Global\\KEL_VID_04C5_PID_1234_MI_00#7_1_0_ON")},
      {u"\\\\?\\usb#pid_1234#A1#{6bdd1fc6-810f-11d0-bec7-08002be2092f}", std::nullopt},  // no VID_
      {u"\\\\?\\usb#vid_04c5&pid_1234#A1#{00000000-810f-11d0-bec7-08002be2092f}", std::nullopt},
      {u"#{6bdd1fc6-810f-11d0-bec7-08002be2092f}#vid_04c5", std::nullopt},  // class before VID_
      {u"", std::nullopt},
  };
  // The second case shows that '&' inside the instance part also becomes '_' ("7&1&0" becomes
  // "7_1_0"), and that text after the closing brace is ignored.
  for (const Case& c : cases) EXPECT_EQ(DeviceOnEventName(c.path), c.name);
}

TEST(UtilDeviceOnTest, OnlyASetEventOfTheDeviceCounts) {
  struct Case {
    const char* what;
    bool create;
    bool set;
    bool on;
  };
  const Case cases[] = {
      {"no event", false, false, false},
      {"event not set", true, false, false},
      {"event set", true, true, true},
  };
  for (const Case& c : cases) {
    // Each iteration's event goes out of scope at the end of that iteration, so no earlier case's
    // event is left open for the next.
    NamedEvent event;
    if (c.create) {
      event = NamedEvent::Create(std::u16string_view(kName), EventOptions{});
      ASSERT_TRUE(event) << c.what;
      if (c.set) {
        ASSERT_TRUE(event.Set());
      }
    }
    // The device counts as on only when the named event exists and is set; merely created is not
    // enough.
    EXPECT_EQ(IsDeviceOn(std::u16string_view(kPath)), c.on) << c.what;
    // The test only looks: a set event stays set.
    EXPECT_EQ(IsDeviceOn(std::u16string_view(kPath)), c.on) << c.what;
  }
  // A path that maps to no event name is off, without any lookup.
  EXPECT_FALSE(IsDeviceOn(std::u16string_view(u"\\\\?\\usb#pid_1#x#{6bdd1fc6-810f-11d0-bec7-08002be2092f}")));
}

// A forked child plays the service process. One pipe tells the parent that the event is set, and
// the other tells the child when to exit.
TEST(UtilDeviceOnTest, DeviceIsOffOnceTheServiceProcessHasGone) {
  int to_parent[2];
  int to_child[2];
  ASSERT_EQ(pipe(to_parent), 0);
  ASSERT_EQ(pipe(to_child), 0);
  auto service = testing::ChildProcess::Fork([&] {
    NamedEvent event = NamedEvent::Create(std::u16string_view(kName), EventOptions{});
    if (!event || !event.Set()) return 1;
    char byte = 1;
    if (write(to_parent[1], &byte, 1) != 1) return 2;
    // The child's event, and so the device-on state, lasts only while this read blocks.
    return read(to_child[0], &byte, 1) == 1 ? 0 : 3;  // holds the event until told to go
  });
  char byte = 0;
  // Waits for the child's byte so the checks below never run before the event is set.
  ASSERT_EQ(read(to_parent[0], &byte, 1), 1);
  EXPECT_TRUE(IsDeviceOn(std::u16string_view(kPath)));
  // The narrow-string overload must give the same answer for the same path.
  EXPECT_TRUE(IsDeviceOn("\\\\?\\usb#vid_04c5&pid_1234#A1B2C3#{6bdd1fc6-810f-11d0-bec7-08002be2092f}"));
  ASSERT_EQ(write(to_child[1], &byte, 1), 1);
  EXPECT_EQ(service.Wait(std::chrono::seconds(30)), 0);
  // Once the only holder has exited, the event is gone, so the device reads as off.
  EXPECT_FALSE(IsDeviceOn(std::u16string_view(kPath)));
  for (int fd : {to_parent[0], to_parent[1], to_child[0], to_child[1]}) close(fd);
}

}  // namespace
}  // namespace pw::support
