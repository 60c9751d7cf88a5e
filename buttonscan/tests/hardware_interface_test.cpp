// The hardware interface's contract: command and status values, record layout, and the in-process server's exports.
#include <gtest/gtest.h>

#include "platform/com/server_exports.h"
#include "platform/dylib/library.h"
#include "qppw5150/hardware_interface.h"

namespace pw::qppw5150 {
namespace {

// These pin the command codes at compile time, so renumbering the interface fails the build.
static_assert(QPSCAN_INITIALIZE == 0x2301000 && QPSCAN_CONFIG == 0x2301009 && QPSCAN_START == 0x230100A);
static_assert(QPSCAN_SCAN == 0x230100B && QPSCAN_FINISH == 0x230100C && QPSCAN_GET_SCANNER_TYPE == 0x230105D);
// The commands run without gaps from INITIALIZE to GET_SCANNER_TYPE: 0x5D + 1 = 94 codes.
static_assert(QPSCAN_GET_SCANNER_TYPE - QPSCAN_INITIALIZE + 1 == kQpScanCommandCount);
// Members that share a value.
static_assert(QPHARDWARE_STATUS_DFDRECONFIG == QPHARDWARE_STATUS_DRIVERBUSY);
static_assert(QPHARDWARE_STATUS_EXTINFO == QPHARDWARE_STATUS_BUTTON04);
// Seen as unsigned, these are the two highest 32-bit values, so both carry bit 31.
static_assert(static_cast<std::int32_t>(QPHARDWARE_STATUS_SYSTEMSTART) == -1);
static_assert(static_cast<std::int32_t>(QPHARDWARE_STATUS_SYSTEMSTOP) == -2);
static_assert(static_cast<std::uint32_t>(HardwareInterfaceMember::GetDevicePoperties) == 0x60010010);

// IsQpError is true only for statuses with bit 30 or bit 31 set. The back side and the button
// statuses are not errors.
TEST(HardwareInterfaceTest, ErrorsAreTheStatusesWithBit30Or31) {
  const std::pair<std::uint32_t, bool> cases[] = {{QPHARDWARE_STATUS_OK, false},
                                                  {QPHARDWARE_STATUS_BACKSIDE, false},
                                                  {QPHARDWARE_STATUS_FAIL, true},
                                                  {QPHARDWARE_STATUS_DOCSKEW, true},
                                                  {QPHARDWARE_STATUS_BUTTON07, false},
                                                  {QPHARDWARE_STATUS_SYSTEMSTOP, true}};
  for (const auto& [status, error] : cases) EXPECT_EQ(IsQpError(status), error) << std::hex << status;
  // A window of xPos 100 and xExtent 1700 is 1600 pixels wide.
  const _QPSCANWINDOW window{100, 0, 1700, 10};
  EXPECT_EQ(window.xExtent - window.xPos, 1600);
}

// Loads the built server through dylib and looks up its COM entry points by name.
TEST(HardwareInterfaceTest, TheServerExportsItsEntryPoints) {
  dylib::Library module = dylib::Library::Open(QPPW5150_LIBRARY);
  ASSERT_TRUE(module.IsLoaded()) << module.Error();
  const auto get = module.Function<com::DllGetClassObjectFunction>(com::kDllGetClassObjectName);
  ASSERT_NE(get, nullptr);
  EXPECT_NE(module.Symbol(com::kDllCanUnloadNowName), nullptr);
  // The out pointer is preset to a non-null address to prove that the failing call clears it.
  void* object = &module;
  // Only the scanner coclass is offered.
  EXPECT_EQ(get(kLibidPW5150QP4HALLib, com::IClassFactory::kIid, &object), com::CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(object, nullptr);
  EXPECT_NE(module.Symbol("DllRegisterServer"), nullptr);
  EXPECT_NE(module.Symbol("DllUnregisterServer"), nullptr);
  EXPECT_NE(module.Symbol("DllInstall"), nullptr);
}

}  // namespace
}  // namespace pw::qppw5150
