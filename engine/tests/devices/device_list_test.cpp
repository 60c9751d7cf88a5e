// GetDeviceList and DestroyDeviceList against simulated scanners.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "devices/engine_devices.h"
#include "devices/scanner_list.h"
#include "pw5150/life_cycle.h"
#include "sim_devices_fixture.h"
#include "transport/usb_io.h"

namespace pw::engine {
namespace {

using testing::Recorded;
using testing::SimDevicesTest;

// Returns true when every byte is zero; an empty range counts as all zero.
bool AllZero(const std::uint8_t* bytes, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) {
    if (bytes[i] != 0) return false;
  }
  return true;
}

TEST_F(SimDevicesTest, AttachedListBeforeInitializeScannerUsesATemporaryList) {
  Attach("SIM0001", "0000");
  pw5150::DeviceListEntry* list = nullptr;
  std::uint32_t count = 0;
  // Called before the engine has a list, GetDeviceList builds one for this call only.
  ASSERT_EQ(GetDeviceList(&list, &count, pw5150::kDeviceListAttached), 1);
  ASSERT_EQ(count, 1u);
  ASSERT_NE(list, nullptr);
  const pw5150::DeviceListEntry& e = list[0];
  EXPECT_STREQ(e.address, "usb:0xF0E5:0x5150:SIM0001");
  EXPECT_STREQ(e.vendor, "MARLOWE");
  EXPECT_STREQ(e.serial, "SIM0001");
  EXPECT_EQ(e.kind, pw5150::kDeviceKindUsb);
  EXPECT_EQ(e.id.usb.vendor_id, 0xF0E5);
  EXPECT_EQ(e.id.usb.product_id, 0x5150);
  EXPECT_EQ(e.scan_sources, 0xC4);
  // The rest is the record as enumeration made it: the model text, zeros after byte 644.
  const std::vector<DeviceRecord> records = CUsbIO::GetDeviceList();
  ASSERT_EQ(records.size(), 1u);
  // The fields above cover the first 256 bytes; memcmp checks the next 768 against the enumerated
  // record.
  EXPECT_EQ(std::memcmp(reinterpret_cast<const std::uint8_t*>(&e) + 256,
                        reinterpret_cast<const std::uint8_t*>(&records[0]) + 256, 1024 - 256),
            0);
  EXPECT_GT(std::strlen(e.model), 0u);
  EXPECT_TRUE(AllZero(e.reserved, sizeof e.reserved));
  EXPECT_EQ(DestroyDeviceList(list), 1);

  // The temporary list is gone: the engine still has none and no current device.
  EXPECT_EQ(EngineDeviceList(), nullptr);
  EXPECT_EQ(CurrentTransport(), nullptr);
}

TEST_F(SimDevicesTest, AttachedListInInstanceOrderAndOnlyPresentDevices) {
  // The devices are attached as B with 0001, A with 0000 and C with 0002; the list follows that
  // second value, A then B, and leaves out the detached C.
  Attach("SIMB", "0001");
  Attach("SIMA", "0000");
  Attach("SIMC", "0002");
  Detach("SIMC");  // installed, not attached
  pw5150::DeviceListEntry* list = nullptr;
  std::uint32_t count = 0;
  ASSERT_EQ(GetDeviceList(&list, &count, 0), 1);
  ASSERT_EQ(count, 2u);
  EXPECT_STREQ(list[0].address, "usb:0xF0E5:0x5150:SIMA");
  EXPECT_STREQ(list[1].address, "usb:0xF0E5:0x5150:SIMB");
  DestroyDeviceList(list);
}

TEST_F(SimDevicesTest, AttachedListAfterInitializeScannerIsTheEngineListUnrefreshed) {
  Attach("SIM0001", "0000");
  ASSERT_TRUE(RefreshEngineDeviceList());
  ASSERT_TRUE(FindScanner());
  IoObject* current = CurrentTransport();
  Attach("SIM0002", "0001");  // plugged in later: seen at the next refresh only
  pw5150::DeviceListEntry* list = nullptr;
  std::uint32_t count = 0;
  // With an engine list in place, GetDeviceList returns it as last refreshed, so the count is 1
  // and the current transport is untouched until the next refresh finds both devices.
  ASSERT_EQ(GetDeviceList(&list, &count, 0), 1);
  ASSERT_EQ(count, 1u);
  EXPECT_STREQ(list[0].serial, "SIM0001");
  DestroyDeviceList(list);
  EXPECT_EQ(CurrentTransport(), current);
  ASSERT_TRUE(RefreshEngineDeviceList());
  EXPECT_EQ(EngineDeviceList()->count(), 2u);
}

TEST_F(SimDevicesTest, NoAttachedDeviceGivesAnEmptyList) {
  // The out-parameters start with non-empty values to show that both are overwritten, with a null
  // list and a zero count.
  pw5150::DeviceListEntry* list = reinterpret_cast<pw5150::DeviceListEntry*>(this);
  std::uint32_t count = 5;
  EXPECT_EQ(GetDeviceList(&list, &count, 0), 1);
  EXPECT_EQ(list, nullptr);
  EXPECT_EQ(count, 0u);
  // Destroying a null list succeeds.
  EXPECT_EQ(DestroyDeviceList(nullptr), 1);
}

TEST(DeviceListTest, SupportedModelsAndUnknownModes) {
  pw5150::DeviceListEntry* list = nullptr;
  std::uint32_t count = 0;
  ASSERT_EQ(GetDeviceList(&list, &count, pw5150::kDeviceListSupported), 1);
  ASSERT_EQ(count, 1u);
  pw5150::DeviceListEntry expected{};
  std::strcpy(expected.address, "usb:0xF0E5:0x5150");
  expected.id.usb.vendor_id = 0xF0E5;
  expected.id.usb.product_id = 0x5150;
  expected.kind = pw5150::kDeviceKindUsb;
  // Byte for byte, the supported entry holds only the address, the ids and the kind; all else is
  // zero.
  EXPECT_EQ(std::memcmp(list, &expected, sizeof expected), 0);
  DestroyDeviceList(list);

  // Modes 2, 3 and 0xFFFFFFFF succeed with an empty list; a null out-pointer instead makes the
  // call return 0.
  for (std::uint32_t mode : {2u, 3u, 0xFFFFFFFFu}) {
    list = reinterpret_cast<pw5150::DeviceListEntry*>(&count);
    count = 9;
    EXPECT_EQ(GetDeviceList(&list, &count, mode), 1) << mode;
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(count, 0u);
  }
  EXPECT_EQ(GetDeviceList(nullptr, &count, 1), 0);
  EXPECT_EQ(GetDeviceList(&list, nullptr, 1), 0);
}

// An allocator that always fails, for the next test.
void* NoMemory(std::size_t, std::size_t) { return nullptr; }

TEST_F(SimDevicesTest, AllocationFailureIsAFailure) {
  Attach("SIM0001", "0000");
  SetEntryArrayAllocator(&NoMemory);
  for (std::uint32_t mode : {0u, 1u}) {
    // For both modes a failed allocation returns 0, clears both out-parameters and records status
    // 152 with error 2006.
    Recorded() = {};
    pw5150::DeviceListEntry* list = reinterpret_cast<pw5150::DeviceListEntry*>(this);
    std::uint32_t count = 3;
    EXPECT_EQ(GetDeviceList(&list, &count, mode), 0) << mode;
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(Recorded().status, 152u);
    EXPECT_EQ(Recorded().error, 2006u);
  }
  // Passing nullptr puts the normal allocator back, as the successful call that follows shows.
  SetEntryArrayAllocator(nullptr);
  pw5150::DeviceListEntry* list = nullptr;
  std::uint32_t count = 0;
  EXPECT_EQ(GetDeviceList(&list, &count, 0), 1);
  EXPECT_EQ(count, 1u);
  DestroyDeviceList(list);
}

}  // namespace
}  // namespace pw::engine
