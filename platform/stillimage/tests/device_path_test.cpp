// Device paths, serial rules and the ids built from them.
#include <gtest/gtest.h>

#include "platform/stillimage/class_key.h"
#include "platform/stillimage/device_path.h"

namespace pw::platform::stillimage {
namespace {

// Vendor and product are written as four lower-case hex digits, with 0x00AB becoming "00ab", and
// the serial keeps its case. A serial with '#' yields an empty path, and an empty serial yields an
// empty instance id.
TEST(DevicePathTest, BuildsTheFormOtherModulesSearch) {
  const UsbAddress address{0xF0E5, 0x5150, "SIM0001"};
  EXPECT_EQ(BuildDevicePath(address), "\\\\?\\usb#vid_f0e5&pid_5150#SIM0001#{6bdd1fc6-810f-11d0-bec7-08002be2092f}");
  EXPECT_EQ(BuildDevicePath({0x0001, 0x00AB, "x"}), "\\\\?\\usb#vid_0001&pid_00ab#x#{6bdd1fc6-810f-11d0-bec7-08002be2092f}");
  EXPECT_EQ(HardwareId(0xF0E5, 0x5150), "USB\\VID_F0E5&PID_5150");
  EXPECT_EQ(DeviceInstanceId(address), "USB\\VID_F0E5&PID_5150\\SIM0001");
  EXPECT_EQ(BuildDevicePath({1, 2, "a#b"}), "");
  EXPECT_EQ(DeviceInstanceId({1, 2, ""}), "");
}

// Any departure from the usual form gives nullopt: the wrong digit count, a non-hex digit, another
// class, trailing text, an empty serial, or a serial with '#' or '/'.
TEST(DevicePathTest, ParsesOnlyTheUsualForm) {
  struct Case {
    const char* path;
    std::optional<UsbAddress> expected;
  };
  const Case cases[] = {
      {"\\\\?\\usb#vid_f0e5&pid_5150#SIM0001#{6bdd1fc6-810f-11d0-bec7-08002be2092f}", UsbAddress{0xF0E5, 0x5150, "SIM0001"}},
      // Windows hands out either case; the serial keeps its own.
      {"\\\\?\\USB#VID_F0E5&PID_5150#Ab12_x#{6BDD1FC6-810F-11D0-BEC7-08002BE2092F}", UsbAddress{0xF0E5, 0x5150, "Ab12_x"}},
      {"\\\\?\\usb#vid_f0e5&pid_5150##{6bdd1fc6-810f-11d0-bec7-08002be2092f}", std::nullopt},          // no serial
      {"\\\\?\\usb#vid_f0e5&pid_5150#A#B#{6bdd1fc6-810f-11d0-bec7-08002be2092f}", std::nullopt},       // '#' inside
      {"\\\\?\\usb#vid_f0e&pid_5150#A#{6bdd1fc6-810f-11d0-bec7-08002be2092f}", std::nullopt},          // 3 digits
      {"\\\\?\\usb#vid_f0eg&pid_5150#A#{6bdd1fc6-810f-11d0-bec7-08002be2092f}", std::nullopt},         // not hex
      {"\\\\?\\usb#vid_f0e5&pid_5150#A#{6bdd1fc6-810f-11d0-bec7-08002be2092e}", std::nullopt},         // other class
      {"\\\\?\\usb#vid_f0e5&pid_5150#A#{6bdd1fc6-810f-11d0-bec7-08002be2092f}x", std::nullopt},        // trailing text
      {"\\\\?\\usb#vid_f0e5&mi_00#A#{6bdd1fc6-810f-11d0-bec7-08002be2092f}", std::nullopt},
      {"\\\\.\\Usbscan0", std::nullopt},
      {"\\\\?\\usb#vid_f0e5&pid_5150#../x#{6bdd1fc6-810f-11d0-bec7-08002be2092f}", std::nullopt},      // '/' in serial
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseDevicePath(c.path), c.expected) << c.path;
}

// The round trip holds at the extremes: ids of zero, ids of 0xFFFF with a serial of the greatest
// length, and a serial using each punctuation mark that is allowed.
TEST(DevicePathTest, BuildAndParseAgree) {
  for (const UsbAddress& address : {UsbAddress{0, 0, "0"}, UsbAddress{0xFFFF, 0xFFFF, std::string(kMaxSerialLength, 'Z')},
                                    UsbAddress{0x04C5, 0x11F3, "Q-1.2_3&4"}}) {
    EXPECT_EQ(ParseDevicePath(BuildDevicePath(address)), address) << address.serial;
  }
}

// Letters, digits and - _ . & pass. Space, tab, '#', '\\', '/', ',', bytes outside ASCII, an empty
// serial and one over kMaxSerialLength fail; ".." alone passes.
TEST(DevicePathTest, SerialRules) {
  struct Case {
    std::string serial;
    bool valid;
  };
  const Case cases[] = {
      {"SIM0001", true}, {"a-b_c.d&e", true}, {std::string(kMaxSerialLength, 'x'), true},
      {"", false}, {std::string(kMaxSerialLength + 1, 'x'), false}, {"a b", false}, {"a#b", false},
      {"a\\b", false}, {"a/b", false}, {"a,b", false}, {"..", true}, {"caf\xC3\xA9", false}, {"a\tb", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsValidSerial(c.serial), c.valid) << c.serial;
}

// InstanceKeyPath uses the GUID in upper case under Control\\Class, while DriverKeyName uses it in
// lower case. ParseBackendName ignores case and gives nullopt for names it does not know.
TEST(ClassKeyTest, NamesAndBackends) {
  EXPECT_EQ(DriverKeyName("0003"), "{6bdd1fc6-810f-11d0-bec7-08002be2092f}\\0003");
  EXPECT_EQ(InstanceKeyPath("0003"),
            "SYSTEM\\CurrentControlSet\\Control\\Class\\{6BDD1FC6-810F-11D0-BEC7-08002BE2092F}\\0003");
  EXPECT_TRUE(IsInstanceName("0000"));
  // Among these cases, only a name of exactly four digits passes; three or five characters, a
  // letter, or an empty name fail.
  for (const char* name : {"000", "00000", "Properties", "000a", ""}) EXPECT_FALSE(IsInstanceName(name)) << name;
  EXPECT_EQ(ParseBackendName("LibUSB"), Backend::Libusb);
  EXPECT_EQ(ParseBackendName(BackendName(Backend::Simulator)), Backend::Simulator);
  EXPECT_EQ(ParseBackendName("socket"), std::nullopt);
}

}  // namespace
}  // namespace pw::platform::stillimage
