// Enumeration of installed devices from the class keys, and opening them by path.
#include <gtest/gtest.h>

#include "fake_simulator.h"
#include "platform/registry/registry.h"
#include "platform/stillimage/device_enumerator.h"
#include "platform/stillimage/device_file.h"
#include "platform/stillimage/hub_port.h"
#include "platform/win_error.h"

namespace pw::platform::stillimage {
namespace {

using testing::FakeSimulator;
using testing::Reply;
using testing::Request;

// Writes an instance key; values given as nullptr are left out.
void Install(const std::string& instance, const char* symbolic_name, const char* backend,
             const char* friendly_name = "Quillon Pagewell 5150") {
  // The ASSERTs here only return from this helper, and the calling test goes on. An earlier
  // failure is still reported, because gtest marks the test as failed.
  registry::Key key;
  ASSERT_EQ(key.Create(registry::HKEY_LOCAL_MACHINE, InstanceKeyPath(instance)), win::ERROR_SUCCESS);
  if (symbolic_name) {
    ASSERT_EQ(key.SetString(kSymbolicNameValue, symbolic_name), win::ERROR_SUCCESS);
  }
  if (backend) {
    ASSERT_EQ(key.SetString(kBackendValue, backend), win::ERROR_SUCCESS);
  }
  if (friendly_name) {
    ASSERT_EQ(key.SetString(kFriendlyNameValue, friendly_name), win::ERROR_SUCCESS);
  }
}

// The vendor is always 0xF0E5; only the product and serial vary.
std::string PathOf(const char* serial, std::uint16_t product = 0x5150) {
  return BuildDevicePath({0xF0E5, product, serial});
}

// With no class keys at all, both the listing and an open by path report ERROR_FILE_NOT_FOUND
// rather than a missing device.
TEST(DeviceEnumeratorTest, NothingInstalled) {
  const Enumeration found = EnumerateDeviceInterfaces(Which::All);
  EXPECT_TRUE(found.devices.empty());
  EXPECT_EQ(found.error, win::ERROR_FILE_NOT_FOUND);
  std::unique_ptr<DeviceFile> file;
  EXPECT_EQ(OpenDeviceFile(PathOf("SIM0001"), file), win::ERROR_FILE_NOT_FOUND);
}

TEST(DeviceEnumeratorTest, ListsInstancesInNameOrderAndSkipsBrokenOnes) {
  // Written out of order on purpose.
  Install("0002", PathOf("B").c_str(), "libusb");
  Install("0000", PathOf("A").c_str(), "simulator");
  // Skipped: there is no symbolic name.
  Install("0001", nullptr, "simulator");
  // Skipped: the symbolic name is not in the form ParseDevicePath accepts.
  Install("0003", "\\\\.\\Usbscan0", "simulator");
  // Skipped: ParseBackendName knows no such backend.
  Install("0004", PathOf("C").c_str(), "carrier-pigeon");
  // Skipped: there is no backend value.
  Install("0005", PathOf("D").c_str(), nullptr);
  // Skipped: this name is not an instance name (see IsInstanceName).
  Install("Properties", nullptr, nullptr, nullptr);
  {
    registry::Key key;
    ASSERT_EQ(key.Create(registry::HKEY_LOCAL_MACHINE, InstanceKeyPath("0006")), win::ERROR_SUCCESS);
    // Skipped: the symbolic name is a DWORD, not a string.
    ASSERT_EQ(key.SetDword(kSymbolicNameValue, 7), win::ERROR_SUCCESS);
  }
  // Kept: the backend's case is ignored, and a missing friendly name lists as an empty string.
  Install("0007", PathOf("E").c_str(), "Simulator", nullptr);

  const Enumeration found = EnumerateDeviceInterfaces(Which::All);
  EXPECT_EQ(found.error, win::ERROR_SUCCESS);
  ASSERT_EQ(found.devices.size(), 3u);
  EXPECT_EQ(found.devices[0].instance, "0000");
  EXPECT_EQ(found.devices[0].path, PathOf("A"));
  EXPECT_EQ(found.devices[0].address, (UsbAddress{0xF0E5, 0x5150, "A"}));
  EXPECT_EQ(found.devices[0].backend, Backend::Simulator);
  EXPECT_EQ(found.devices[0].friendly_name, "Quillon Pagewell 5150");
  // The driver key takes the lower-case form of DriverKeyName, while the hardware id is
  // upper-case.
  EXPECT_EQ(found.devices[0].driver_key, "{6bdd1fc6-810f-11d0-bec7-08002be2092f}\\0000");
  EXPECT_EQ(found.devices[0].hardware_id, "USB\\VID_F0E5&PID_5150");
  EXPECT_EQ(found.devices[1].instance, "0002");
  EXPECT_EQ(found.devices[1].backend, Backend::Libusb);
  EXPECT_EQ(found.devices[2].instance, "0007");
  EXPECT_EQ(found.devices[2].friendly_name, "");
  for (const auto& device : found.devices) EXPECT_EQ(device.status, NodeStatus::NotPresent) << device.instance;

  std::vector<std::string> skipped;
  for (const auto& key : found.skipped) {
    skipped.push_back(key.instance);
    EXPECT_FALSE(key.reason.empty());
  }
  // Skipped keys come back in name order too, each with a reason.
  EXPECT_EQ(skipped, (std::vector<std::string>{"0001", "0003", "0004", "0005", "0006", "Properties"}));

  EXPECT_TRUE(EnumerateDeviceInterfaces(Which::Present).devices.empty()) << "nothing is attached";
}

// Only SIM0001 has a fake simulator. SIM0002 is installed, but nothing listens at its socket.
TEST(DeviceEnumeratorTest, SimulatedDeviceIsStartedWhileItAnswers) {
  Install("0000", PathOf("SIM0001").c_str(), "simulator");
  Install("0001", PathOf("SIM0002").c_str(), "simulator");
  auto peer = std::make_unique<FakeSimulator>(wire::SocketPath("SIM0001"),
                                              testing::MakeDeviceInfo(0xF0E5, 0x5150, 0x100, u"SIM0001"),
                                              [](const Request& request) {
                                                Reply reply;
                                                // The fake answers PortInfo with a filled structure;
                                                // every other op gets an empty payload.
                                                if (request.header.op == static_cast<std::uint16_t>(wire::Op::PortInfo)) {
                                                  wire::PortInfo port{};
                                                  port.speed = 1;
                                                  port.connected = 1;
                                                  // The rest of the structure is zero, so the serial
                                                  // reads back as u"S".
                                                  port.serial[0] = u'S';
                                                  const auto* bytes = reinterpret_cast<const std::uint8_t*>(&port);
                                                  reply.payload.assign(bytes, bytes + sizeof port);
                                                }
                                                return reply;
                                              });

  Enumeration found = EnumerateDeviceInterfaces(Which::All);
  ASSERT_EQ(found.devices.size(), 2u);
  EXPECT_EQ(found.devices[0].status, NodeStatus::Started);
  EXPECT_EQ(found.devices[1].status, NodeStatus::NotPresent);
  found = EnumerateDeviceInterfaces(Which::Present);
  ASSERT_EQ(found.devices.size(), 1u);
  EXPECT_EQ(found.devices[0].path, PathOf("SIM0001"));

  // The path is matched as Windows matches it, without regard to case.
  std::string upper = PathOf("SIM0001");
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  std::unique_ptr<DeviceFile> file;
  ASSERT_EQ(OpenDeviceFile(upper, file), win::ERROR_SUCCESS);
  DeviceDescriptor descriptor;
  EXPECT_EQ(file->GetDeviceDescriptor(descriptor), win::ERROR_SUCCESS);
  // 0x100 is the third argument that was given to MakeDeviceInfo.
  EXPECT_EQ(descriptor.release, 0x100);
  EXPECT_EQ(OpenDeviceFile(PathOf("SIM0002"), file), win::ERROR_DEVICE_NOT_CONNECTED);

  // The hub's view, found by ids and driver key as the service asks for it.
  PortInfo port;
  // The upper-case driver key still finds instance 0000, and speed 1 from the fake becomes
  // UsbSpeed::Full.
  EXPECT_EQ(QueryHubPort(0xF0E5, 0x5150, "{6BDD1FC6-810F-11D0-BEC7-08002BE2092F}\\0000", port), win::ERROR_SUCCESS);
  EXPECT_EQ(port.speed, UsbSpeed::Full);
  EXPECT_EQ(port.serial, u"S");
  // No installed instance has product 0x5151, so the hub port is not found at all.
  EXPECT_EQ(QueryHubPort(0xF0E5, 0x5151, "{6bdd1fc6-810f-11d0-bec7-08002be2092f}\\0000", port), win::ERROR_FILE_NOT_FOUND);
  // Instance 0001 is installed, but its simulator does not answer, so the device is reported as
  // not connected.
  EXPECT_EQ(QueryHubPort(0xF0E5, 0x5150, "{6bdd1fc6-810f-11d0-bec7-08002be2092f}\\0001", port),
            win::ERROR_DEVICE_NOT_CONNECTED);

  // Unplugged: the simulator answers that the device is gone.
  file.reset();
  peer->Unplug();
  EXPECT_EQ(EnumerateDeviceInterfaces(Which::All).devices[0].status, NodeStatus::NotPresent);
}

TEST(DeviceEnumeratorTest, RealDeviceNotOnTheBusIsNotPresent) {
  // Ids no real device has; works the same where libusb cannot start at all.
  Install("0000", BuildDevicePath({0xF0E5, 0x0001, "NOBODY"}).c_str(), "libusb");
  const Enumeration found = EnumerateDeviceInterfaces(Which::All);
  ASSERT_EQ(found.devices.size(), 1u);
  EXPECT_EQ(found.devices[0].status, NodeStatus::NotPresent);
  std::unique_ptr<DeviceFile> file;
  // The path is installed, so the open reports a missing device rather than ERROR_FILE_NOT_FOUND.
  EXPECT_EQ(OpenDeviceFile(found.devices[0].path, file), win::ERROR_DEVICE_NOT_CONNECTED);
}

}  // namespace
}  // namespace pw::platform::stillimage
