// FindScanner and SelectDevice against simulated scanners, with replugs.
#include <gtest/gtest.h>

#include <string>

#include "devices/engine_devices.h"
#include "devices/scanner_list.h"
#include "model/scanner.h"
#include "platform/stillimage/device_path.h"
#include "platform/sync/named_event.h"
#include "platform/win_error.h"
#include "pw5150/life_cycle.h"
#include "sim_devices_fixture.h"
#include "transport/io_object.h"

namespace pw::engine {
namespace {

using testing::Recorded;
using testing::SimDevicesTest;

// InitializeScanner's device steps.
bool InitializeDevices() { return RefreshEngineDeviceList() && FindScanner(); }

// The scanner's access lock, taken through a handle of its own as another
// process holds it while it scans.
platform::sync::NamedEvent HoldAccessLock(const std::string& serial) {
  platform::sync::EventOptions options;
  options.reset = platform::sync::ResetMode::Auto;
  options.initially_set = true;
  options.lock_like = true;
  const std::string path = platform::stillimage::BuildDevicePath({0xF0E5, 0x5150, serial});
  platform::sync::NamedEvent event = platform::sync::NamedEvent::Create(IoObject::GetLockName(path), options);
  if (event.Wait(0) != win::WAIT_OBJECT_0) event.Close();
  return event;
}

TEST_F(SimDevicesTest, NoScannerAttached) {
  EXPECT_FALSE(FindScanner());  // no list yet
  EXPECT_EQ(Recorded().status, 129u);
  EXPECT_EQ(Recorded().error, 2019u);
  Recorded() = {};
  EXPECT_FALSE(InitializeDevices());
  EXPECT_EQ(Recorded().status, 129u);
  EXPECT_EQ(Recorded().error, 2019u);
  EXPECT_EQ(CurrentTransport(), nullptr);
  EXPECT_EQ(CurrentModel(), nullptr);
  EXPECT_EQ(SelectDevice(""), 0);
}

TEST_F(SimDevicesTest, InitializeOpensTheFirstDeviceWithItsModel) {
  Attach("SIM0001", "0000");
  Attach("SIM0002", "0001");
  ASSERT_TRUE(InitializeDevices());
  ASSERT_NE(CurrentTransport(), nullptr);
  ASSERT_NE(CurrentModel(), nullptr);
  EXPECT_TRUE(CurrentModel()->HasCapability(40));
  EXPECT_EQ(CurrentSerial(), "SIM0001");
  EXPECT_EQ(CurrentVendor(), "MARLOWE ");
  EXPECT_EQ(Recorded().loads, 0);  // loading the data is the life cycle's step after FindScanner
}

TEST_F(SimDevicesTest, SelectionBeforeInitializeIsKeptForFindScanner) {
  Attach("SIM0001", "0000");
  Attach("SIM0002", "0001");
  EXPECT_EQ(SelectDevice("USB:0xF0E5:0x5150:SIM0002"), 1);
  EXPECT_EQ(SelectedAddress(), "USB:0xF0E5:0x5150:SIM0002");
  EXPECT_EQ(Recorded().loads, 0);
  ASSERT_TRUE(InitializeDevices());
  EXPECT_EQ(CurrentSerial(), "SIM0002");
  // The selection survives the list and picks the same device again.
  DestroyEngineDeviceList();
  EXPECT_EQ(SelectedAddress(), "USB:0xF0E5:0x5150:SIM0002");
  ASSERT_TRUE(InitializeDevices());
  EXPECT_EQ(CurrentSerial(), "SIM0002");
}

TEST_F(SimDevicesTest, SelectDeviceSwitchesBetweenAttachedDevices) {
  Attach("SIM0001", "0000");
  Attach("SIM0002", "0001");
  ASSERT_TRUE(InitializeDevices());
  IoObject* first = CurrentTransport();

  // The low-level driver's form of the address (lower-case hexadecimal).
  EXPECT_EQ(SelectDevice("usb:0xf0e5:0x5150:SIM0002"), 1);
  EXPECT_EQ(CurrentSerial(), "SIM0002");
  EXPECT_EQ(Recorded().loads, 1);
  EXPECT_EQ(Recorded().loaded_vendor, "MARLOWE ");  // the new device answers at load

  EXPECT_EQ(SelectDevice("usb:0xF0E5:0x5150:SIM0002"), 1);  // already current: nothing to load
  EXPECT_EQ(Recorded().loads, 1);

  IoObject* second = CurrentTransport();
  EXPECT_EQ(SelectDevice("usb:0xF0E5:0x5150:SIM9999"), 0);
  EXPECT_EQ(Recorded().status, 129u);
  EXPECT_EQ(Recorded().error, 2019u);
  EXPECT_EQ(CurrentTransport(), second);
  EXPECT_EQ(SelectedAddress(), "usb:0xf0e5:0x5150:SIM0002");  // as the switch kept it

  EXPECT_EQ(SelectDevice(""), 1);  // the first device
  EXPECT_EQ(CurrentTransport(), first);
  EXPECT_EQ(Recorded().loads, 2);
  EXPECT_EQ(CurrentVendor(), "MARLOWE ");  // the device left before stayed open
  EXPECT_EQ(SelectDevice(nullptr), 1);
  EXPECT_EQ(Recorded().loads, 2);
}

TEST_F(SimDevicesTest, SelectDeviceRefusesBadAddressesAndKeepsTheSelection) {
  Attach("SIM0001", "0000");
  EXPECT_EQ(SelectDevice("usb:0xF0E5:0x5150:SIM0001"), 1);
  const std::string too_long = "usb:0xF0E5:0x5150:" + std::string(300, 'S');
  EXPECT_EQ(SelectDevice(too_long.c_str()), 0);
  EXPECT_EQ(Recorded().status, 151u);
  EXPECT_EQ(Recorded().error, 2005u);
  EXPECT_EQ(SelectedAddress(), "usb:0xF0E5:0x5150:SIM0001");
  const std::string longest = "usb:0xF0E5:0x5150:" + std::string(255 - 18, 'S');
  EXPECT_EQ(SelectDevice(longest.c_str()), 1);  // kept; it matches nothing later
  EXPECT_EQ(SelectedAddress(), longest);

  ASSERT_TRUE(RefreshEngineDeviceList());
  EXPECT_FALSE(FindScanner());
  Recorded() = {};
  for (const char* address : {"usb:0xF0E5:0x5151", "scsi:a:b", "usb:0x1F0E5:0x5150", "nonsense"}) {
    EXPECT_EQ(SelectDevice(address), 0) << address;
    EXPECT_EQ(Recorded().error, 2019u) << address;
  }
  EXPECT_EQ(SelectDevice("usb:0xF0E5:0x5150"), 1);  // no serial: any PW5150
  EXPECT_EQ(CurrentSerial(), "SIM0001");
}

// A scanner that another program keeps through the whole refresh is not probed:
// naming it answers "in use", not "not attached", and the one beside it still opens.
TEST_F(SimDevicesTest, AScannerKeptBusyThroughTheRefreshIsInUseNotGone) {
  Attach("SIM0001", "0000");
  Attach("SIM0002", "0001");
  const platform::sync::NamedEvent held = HoldAccessLock("SIM0002");
  ASSERT_TRUE(held.IsValid());
  EXPECT_EQ(SelectDevice("usb:0xF0E5:0x5150:SIM0002"), 1);
  EXPECT_FALSE(InitializeDevices());
  EXPECT_EQ(Recorded().status, 150u);
  EXPECT_EQ(Recorded().error, 2000u);

  EXPECT_EQ(SelectDevice("usb:0xF0E5:0x5150:SIM0001"), 1);
  EXPECT_EQ(CurrentSerial(), "SIM0001");
  struct Case {
    const char* address;
    std::uint32_t error;
  };
  for (const Case& c : {Case{"usb:0xF0E5:0x5150:SIM0002", 2000}, Case{"usb:0xF0E5:0x5150:SIM9999", 2019}}) {
    Recorded() = {};
    EXPECT_EQ(SelectDevice(c.address), 0) << c.address;
    EXPECT_EQ(Recorded().error, c.error) << c.address;
    EXPECT_EQ(CurrentSerial(), "SIM0001") << c.address;
  }
}

TEST_F(SimDevicesTest, SelectingWithoutTheFrameLoaderFails) {
  Attach("SIM0001", "0000");
  ASSERT_TRUE(RefreshEngineDeviceList());
  InstallDeviceFrameHooks({nullptr, nullptr});
  EXPECT_EQ(SelectDevice(""), 0);
}

TEST_F(SimDevicesTest, ReplugWithTheSameSerialIsFoundAgain) {
  simscanner::SimServer& sim = Attach("SIM0001", "0000");
  ASSERT_EQ(SelectDevice("usb:0xf0e5:0x5150:SIM0001"), 1);
  ASSERT_TRUE(InitializeDevices());
  sim.Unplug();
  EXPECT_NE(CurrentVendor(), "MARLOWE ");  // the open device is gone
  sim.Replug();
  ASSERT_TRUE(InitializeDevices());
  EXPECT_EQ(CurrentSerial(), "SIM0001");
  EXPECT_EQ(CurrentVendor(), "MARLOWE ");
}

TEST_F(SimDevicesTest, ReplugWithAnotherSerialIsNotTheSelectedDevice) {
  Attach("SIM0001", "0000");
  ASSERT_EQ(SelectDevice("usb:0xf0e5:0x5150:SIM0001"), 1);
  ASSERT_TRUE(InitializeDevices());
  Detach("SIM0001");
  Attach("SIM0002", "0001");
  EXPECT_FALSE(InitializeDevices());
  EXPECT_EQ(Recorded().status, 129u);
  EXPECT_EQ(Recorded().error, 2019u);
  EXPECT_EQ(CurrentTransport(), nullptr);
  // Choosing any device (or that serial) takes the new one.
  EXPECT_EQ(SelectDevice(""), 1);
  EXPECT_EQ(CurrentSerial(), "SIM0002");
  EXPECT_EQ(Recorded().loads, 1);
}

}  // namespace
}  // namespace pw::engine
