// Serials that hold ':': the address's serial is everything after its last fixed component.
#include <gtest/gtest.h>

#include <string>

#include "devices/device_address.h"
#include "pw5150/pw5150.h"
#include "devices/engine_devices.h"
#include "devices/scanner_list.h"
#include "sim_devices_fixture.h"

namespace pw::engine {
namespace {

// Each case pairs an address with the serial ParseDeviceAddress must give. The serial is
// everything after the last fixed component, so inner colons, a leading ":B" and a trailing "AB:"
// stay in it. An address with no serial part gives an empty serial, and a bare "SIM0001" is taken
// whole.
TEST(SerialWithColons, ParsedWhole) {
  struct Case {
    const char* address;
    const char* serial;
  } cases[] = {
      {"usb:0x123:0x4a5:AB:CD", "AB:CD"},
      {"usb:0x123:0x4a5::B", ":B"},
      {"usb:0x123:0x4a5:AB:", "AB:"},
      {"usb:0x123:0x4a5:AB12", "AB12"},
      {"usb:0x123:0x4a5", ""},
      {"tcpip:a:b:host:port:S:T", "S:T"},
      {"scsi:x:y:S:T", "S:T"},
      {"virtual:x:y:z:S:T", "S:T"},
      {"dualusb:1:2:3:4:S:T", "S:T"},
      {"SIM0001", "SIM0001"},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseDeviceAddress(c.address).serial, c.serial) << c.address;
}

using SerialWithColonsOnDevices = testing::SimDevicesTest;

// The three serials share prefixes and colons. Selecting each one must make the current device the
// scanner whose NVM serial matches exactly, so "AB" must never pick "AB:CD".
TEST_F(SerialWithColonsOnDevices, SelectsExactlyThatScanner) {
  Attach("AB", "0000");
  Attach("AB:CD", "0001");
  Attach(":B", "0002");
  for (const char* serial : {"AB:CD", ":B", "AB"}) {
    // SelectDevice answering 1 counts as a successful selection here.
    ASSERT_EQ(SelectDevice((std::string("usb:0xF0E5:0x5150:") + serial).c_str()), 1) << serial;
    ASSERT_TRUE(RefreshEngineDeviceList() && FindScanner()) << serial;
    EXPECT_EQ(CurrentSerial(), serial);
  }
}

}  // namespace
}  // namespace pw::engine
