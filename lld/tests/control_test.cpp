// Control's argument checks as one table: code by handle state by missing or short argument, with the result document and the outputs touched.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "exports_fixture.h"
#include "lld/device_list.h"
#include "lld/deviceless_codes.h"
#include "lld/lld_errors.h"

namespace pw::lld::testing {
namespace {

// None is a null handle, Unknown a value the device list never issued, and Closed a handle opened
// and then closed. InUse is an open handle whose scanner class the test has locked itself; Open is
// a usable handle.
enum class Handle { None, Unknown, Closed, InUse, Open };

// Bit flags that can be combined, each dropping or zeroing one argument of the call; for example
// kNoBufIn | kNoBufOut, which is 20, passes null for both buffers.
enum Missing : unsigned {
  kNothing = 0,
  kNoStrIn = 1,
  kNoStrOut = 2,
  kNoBufIn = 4,
  kZeroSizeIn = 8,
  kNoBufOut = 16,
  kNoOutSize = 32,
  kZeroCapacity = 64,
};

// ok and result give the call's success and the code expected in its result document, with
// description as that document's text. out_touched says whether the output string was written.
// reaches_device says whether the fake device recorded the code.
struct ControlCase {
  const char* what;
  std::uint32_t code;
  Handle handle;
  unsigned missing;
  bool ok;
  std::uint32_t result;
  const char* description;
  bool out_touched;
  bool reaches_device;
};

// Expected result texts. Successful device-less rows expect kUnknownCode even with result 0, while
// successes that went through a device expect kNoError.
constexpr const char* kUnknownCode = "Unknown Error Code";
constexpr const char* kNoError = "No Error";
constexpr const char* kInvalidHandle = "An invalid device handle has been passed to the LLD.";
constexpr const char* kInUse = "The scanner is in use by another application.";
constexpr const char* kInvalidParameter = "An LLD function has received an invalid parameter.";
constexpr const char* kNotImplemented = "The requested function is not implemented in the LLD.";

class ControlTableTest : public ExportsTest, public ::testing::WithParamInterface<ControlCase> {};

TEST_P(ControlTableTest, ResultAndOutputs) {
  const ControlCase& c = GetParam();
  void* handle = nullptr;
  CKELBaseLLD* held = nullptr;
  switch (c.handle) {
    case Handle::None:
      break;
    case Handle::Unknown:
      handle = reinterpret_cast<void*>(std::uintptr_t{0x5150});
      break;
    case Handle::Closed:
      handle = Open(OnlineDevice(u"CLOSED01"));
      Close(handle);
      break;
    case Handle::InUse:
      handle = Open(OnlineDevice(u"INUSE01"));
      // The locked object comes back in held and stays locked until UnlockScannerClass below, so
      // every call through this handle meets a busy scanner.
      ASSERT_EQ(Devices().LockScannerClass(handle, &held), LLD_OK);
      break;
    case Handle::Open:
      handle = Open(OnlineDevice(u"OPEN01"));
      break;
  }
  // The cases that open a device must have produced a handle before the table row is tried.
  ASSERT_TRUE(c.handle == Handle::None || c.handle == Handle::Unknown || handle != nullptr);

  std::uint8_t in[8] = {100, 0, 0, 0, 1, 0, 0, 0};
  std::uint8_t out_buffer[8] = {};
  // capacity is passed by pointer so the call can write a size back; it is 8 unless the row asks
  // for 0.
  std::size_t capacity = (c.missing & kZeroCapacity) ? 0 : sizeof out_buffer;
  const ControlCall call =
      Call(handle, c.code, (c.missing & kNoStrIn) ? nullptr : u"<Text/>", (c.missing & kNoStrOut) == 0,
           (c.missing & kNoBufIn) ? nullptr : in, (c.missing & kZeroSizeIn) ? 0 : sizeof in,
           (c.missing & kNoBufOut) ? nullptr : out_buffer, (c.missing & kNoOutSize) ? nullptr : &capacity);

  EXPECT_EQ(call.ok, c.ok) << c.what;
  EXPECT_EQ(call.result, ResultDocument(c.result, c.description)) << c.what;
  EXPECT_EQ(call.out_touched, c.out_touched) << c.what;
  // The fake device logs each control code it receives, so a single call leaves either one entry
  // or none.
  EXPECT_EQ(DeviceScript().codes.size(), c.reaches_device ? 1u : 0u) << c.what;

  // Unlocking and then succeeding on the same handle shows that the refusal came from the lock,
  // not from a broken handle.
  if (held != nullptr) {
    Devices().UnlockScannerClass(held);
    // Once the other call is done the handle works again.
    EXPECT_TRUE(Call(handle, LLD_CC_GET_FIRMWARE_VERSION).ok) << c.what;
  }
}

// The row order shows the order of the checks. "status, handle in use" with no out buffer gives
// LLD_E_IN_USE, not LLD_E_INVALID_PARAMETER, so the lock is checked before the buffers. A hardware
// reset fails LLD_E_NOT_IMPLEMENTED even with both buffers missing.
INSTANTIATE_TEST_SUITE_P(
    Exports, ControlTableTest,
    ::testing::Values(
        // Device codes: the handle is looked up before any flag is checked.
        ControlCase{"status, no handle", LLD_CC_GET_STATUS, Handle::None, kNoBufOut, false, LLD_E_INVALID_HANDLE,
                    kInvalidHandle, false, false},
        ControlCase{"status, unknown handle", LLD_CC_GET_STATUS, Handle::Unknown, kNothing, false,
                    LLD_E_INVALID_HANDLE, kInvalidHandle, false, false},
        ControlCase{"status, closed handle", LLD_CC_GET_STATUS, Handle::Closed, kNothing, false, LLD_E_INVALID_HANDLE,
                    kInvalidHandle, false, false},
        ControlCase{"status, handle in use", LLD_CC_GET_STATUS, Handle::InUse, kNoBufOut, false, LLD_E_IN_USE, kInUse,
                    false, false},
        ControlCase{"status", LLD_CC_GET_STATUS, Handle::Open, kNothing, true, 0, kNoError, false, true},
        ControlCase{"status, no out buffer", LLD_CC_GET_STATUS, Handle::Open, kNoBufOut, false,
                    LLD_E_INVALID_PARAMETER, kInvalidParameter, false, false},
        ControlCase{"status, no size", LLD_CC_GET_STATUS, Handle::Open, kNoOutSize, false, LLD_E_INVALID_PARAMETER,
                    kInvalidParameter, false, false},
        ControlCase{"status, capacity 0", LLD_CC_GET_STATUS, Handle::Open, kZeroCapacity, false,
                    LLD_E_INVALID_PARAMETER, kInvalidParameter, false, false},
        ControlCase{"lock, no input", LLD_CC_LOCK_SCANNER, Handle::Open, kNoBufIn, false, LLD_E_INVALID_PARAMETER,
                    kInvalidParameter, false, false},
        ControlCase{"lock, input size 0", LLD_CC_LOCK_SCANNER, Handle::Open, kZeroSizeIn, false,
                    LLD_E_INVALID_PARAMETER, kInvalidParameter, false, false},
        ControlCase{"set current, no text", LLD_CC_SET_CURRENT, Handle::Open, kNoStrIn, false,
                    LLD_E_INVALID_PARAMETER, kInvalidParameter, false, false},
        ControlCase{"current, no out string", LLD_CC_GET_CURRENT, Handle::Open, kNoStrOut, false,
                    LLD_E_INVALID_PARAMETER, kInvalidParameter, false, false},
        ControlCase{"current", LLD_CC_GET_CURRENT, Handle::Open, kNothing, true, 0, kNoError, true, true},
        // The supported settings stay readable without a usable handle.
        ControlCase{"supported, no handle", LLD_CC_GET_SUPPORTED, Handle::None, kNothing, true, 0, kUnknownCode,
                    true, false},
        ControlCase{"supported, unknown handle", LLD_CC_GET_SUPPORTED, Handle::Unknown, kNothing, true, 0,
                    kUnknownCode, true, false},
        ControlCase{"supported, handle in use", LLD_CC_GET_SUPPORTED, Handle::InUse, kNothing, true, 0, kUnknownCode,
                    true, false},
        ControlCase{"supported, no handle, no out string", LLD_CC_GET_SUPPORTED, Handle::None, kNoStrOut, false,
                    LLD_E_INVALID_HANDLE, kInvalidHandle, false, false},
        ControlCase{"supported from the device", LLD_CC_GET_SUPPORTED, Handle::Open, kNothing, true, 0, kNoError,
                    true, true},
        // Hardware reset is refused before anything else.
        ControlCase{"reset, open handle", LLD_CC_RESET_HARDWARE, Handle::Open, kNothing, false,
                    LLD_E_NOT_IMPLEMENTED, kNotImplemented, false, false},
        ControlCase{"reset, no handle", LLD_CC_RESET_HARDWARE, Handle::None, kNoBufIn | kNoBufOut, false,
                    LLD_E_NOT_IMPLEMENTED, kNotImplemented, false, false},
        // Device-less codes.
        ControlCase{"unknown device-less code", 0x20000099u, Handle::None, kNothing, false, LLD_E_NOT_IMPLEMENTED,
                    kNotImplemented, false, false},
        ControlCase{"namespace list", LLD_CC_GET_NAMESPACE_LIST, Handle::None, kNothing, true, 0, kUnknownCode, true,
                    false},
        ControlCase{"namespace list, no out string", LLD_CC_GET_NAMESPACE_LIST, Handle::None, kNoStrOut, false,
                    LLD_E_INVALID_PARAMETER, kInvalidParameter, false, false},
        ControlCase{"schema, unknown URI", LLD_CC_GET_SCHEMA, Handle::None, kNothing, false, LLD_E_INVALID_PARAMETER,
                    kInvalidParameter, false, false},
        ControlCase{"schema, no URI", LLD_CC_GET_SCHEMA, Handle::None, kNoStrIn, false, LLD_E_INVALID_PARAMETER,
                    kInvalidParameter, false, false},
        ControlCase{"open, no path", LLD_CC_OPEN_DEVICE, Handle::None, kNoStrIn, false, LLD_E_INVALID_PARAMETER,
                    kInvalidParameter, false, false},
        ControlCase{"open, no handle buffer", LLD_CC_OPEN_DEVICE, Handle::None, kNoBufOut, false,
                    LLD_E_INVALID_PARAMETER, kInvalidParameter, false, false}));

// Control returns 0 and leaves out pointing at the marker, even for the namespace list code that
// otherwise writes it; the hardware reset code also returns 0 here.
TEST_F(ExportsTest, NullResultSlotDoesNothing) {
  com::Bstr marker(std::u16string_view(u"untouched"));
  com::BSTR out = marker.Get();
  EXPECT_EQ(Control(nullptr, LLD_CC_GET_NAMESPACE_LIST, nullptr, &out, nullptr, 0, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(out, marker.Get());
  EXPECT_EQ(Control(nullptr, LLD_CC_RESET_HARDWARE, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr), 0);
}

// Without a handle, GET_SUPPORTED answers with the text the module's resource holds.
TEST_F(ExportsTest, SupportedFallbackIsTheModuleResource) {
  const ControlCall call = Call(nullptr, LLD_CC_GET_SUPPORTED);
  EXPECT_EQ(call.out, u"<SupportedSettings Test=\"1\"/>");
}

// control_result sets the code the fake device answers with. The result document carries that code
// and its text, and a code without a text, such as 999, gets "Unknown Error".
TEST_F(ExportsTest, DeviceCodesGetTheDeviceText) {
  void* handle = Open(OnlineDevice(u"TEXT01"));
  DeviceScript().control_result = 76;
  EXPECT_EQ(Call(handle, LLD_CC_GET_CURRENT).result, ResultDocument(76, "Calibration error."));
  DeviceScript().control_result = 2;
  EXPECT_EQ(Call(handle, LLD_CC_GET_CURRENT).result, ResultDocument(2, "An item is jammed in the scanner."));
  DeviceScript().control_result = 999;
  EXPECT_EQ(Call(handle, LLD_CC_GET_CURRENT).result, ResultDocument(999, "Unknown Error"));
  Close(handle);
}

TEST_F(ExportsTest, NamespaceListAndSchema) {
  const std::u16string base(kNamespaceBase);
  // The expected list must match exactly, including the fixed runs of blanks between the four
  // namespaces under kNamespaceBase.
  const std::u16string expected = u"<NamespaceList>         <Namespace>" + base +
                                  u"/xmlschemas/1.0/Scanner</Namespace>         <Namespace>" + base +
                                  u"/xmlschemas/1.0/KELTypes</Namespace>         <Namespace>" + base +
                                  u"/xmlschemas/1.0/Transform</Namespace>         <Namespace>" + base +
                                  u"/xmlschemas/1.0/Document</Namespace>       </NamespaceList>";
  EXPECT_EQ(Call(nullptr, LLD_CC_GET_NAMESPACE_LIST).out, expected);
  // The schema resources are absent: a known URI finds nothing.
  const std::u16string scanner = base + u"/xmlschemas/1.0/Scanner";
  EXPECT_EQ(Call(nullptr, LLD_CC_GET_SCHEMA, scanner.c_str()).result,
            ResultDocument(LLD_E_UNEXPECTED, "The LLD has stopped responding or an unexpected error has occurred."));
}

// The caller offers only 4 bytes for the handle. The call fails with LLD_E_INVALID_PARAMETER,
// writes the size back as 0, and never opens the device.
TEST_F(ExportsTest, OpenWithAShortHandleBuffer) {
  const std::u16string path = OnlineDevice(u"SHORT01");
  std::uint8_t handle[8];
  // Filling with 0xAA shows exactly which bytes the call wrote.
  std::memset(handle, 0xAA, sizeof handle);
  std::size_t size = 4;
  const ControlCall call = Call(nullptr, LLD_CC_OPEN_DEVICE, path.c_str(), false, nullptr, 0, handle, &size);
  EXPECT_FALSE(call.ok);
  EXPECT_EQ(call.result, ResultDocument(LLD_E_INVALID_PARAMETER, kInvalidParameter));
  EXPECT_EQ(size, 0u);
  // The handle reads 0 in the bytes the caller gave, and nothing beyond them is written.
  EXPECT_THAT(handle, ::testing::ElementsAre(0, 0, 0, 0, 0xAA, 0xAA, 0xAA, 0xAA));
  EXPECT_EQ(DeviceScript().opens, 0);
}

// An offline path fails with LLD_E_CANNOT_CONNECT before any open. A device whose own open fails
// passes its code through, leaves the handle null, and leaves nothing live and no entry in the
// device list.
TEST_F(ExportsTest, OpenOfflineOrFailingDevice) {
  void* handle = nullptr;
  std::size_t size = sizeof handle;
  const std::u16string offline = OnlineDevice(u"OFFLINE1", false);
  ControlCall call = Call(nullptr, LLD_CC_OPEN_DEVICE, offline.c_str(), false, nullptr, 0, &handle, &size);
  EXPECT_EQ(call.result, ResultDocument(LLD_E_CANNOT_CONNECT, "Cannot connect to the scanner."));
  EXPECT_EQ(DeviceScript().opens, 0);

  DeviceScript().open_result = LLD_E_IN_USE;
  const std::u16string busy = OnlineDevice(u"BUSY01");
  // size is reset because the previous call may have written it back.
  size = sizeof handle;
  call = Call(nullptr, LLD_CC_OPEN_DEVICE, busy.c_str(), false, nullptr, 0, &handle, &size);
  EXPECT_EQ(call.result, ResultDocument(LLD_E_IN_USE, kInUse));
  EXPECT_EQ(handle, nullptr);
  EXPECT_EQ(DeviceScript().live, 0);
  EXPECT_EQ(Devices().Count(), 0u);
}

// Reopening the same path yields a new handle. The stale one gets LLD_E_INVALID_HANDLE for every
// code, close included, and no code reaches the newer device.
TEST_F(ExportsTest, HandlesAreNeverReused) {
  const std::u16string path = OnlineDevice(u"REUSE01");
  void* first = Open(path);
  Close(first);
  EXPECT_EQ(DeviceScript().closes, 1);
  EXPECT_EQ(DeviceScript().live, 0);
  void* second = Open(path);
  EXPECT_NE(first, second);
  // The stale handle reaches nothing, not even the object that came after it.
  EXPECT_EQ(Call(first, LLD_CC_GET_CURRENT).result, ResultDocument(LLD_E_INVALID_HANDLE, kInvalidHandle));
  EXPECT_EQ(Call(first, LLD_CC_CLOSE_DEVICE).result, ResultDocument(LLD_E_INVALID_HANDLE, kInvalidHandle));
  EXPECT_TRUE(DeviceScript().codes.empty());
  Close(second);
  EXPECT_EQ(Devices().Count(), 0u);
}

// DetachAll removes and returns every entry; its device is counted as detached, never closed.
TEST_F(ExportsTest, DetachReleasesWithoutClosing) {
  void* handle = Open(OnlineDevice(u"DETACH01"));
  ASSERT_NE(handle, nullptr);
  const auto detached = Devices().DetachAll();
  EXPECT_EQ(detached.size(), 1u);
  EXPECT_EQ(DeviceScript().detached, 1);
  EXPECT_EQ(DeviceScript().closes, 0);
  EXPECT_EQ(Devices().Count(), 0u);
}

}  // namespace
}  // namespace pw::lld::testing

namespace pw::lld::testing {
namespace {

// The hook runs inside the device's control handling, so the first call on busy blocks there until
// release. Meanwhile other calls on that handle, close included, get LLD_E_IN_USE at once, and the
// other handle works normally.
TEST_F(ExportsTest, ABusyHandleIsRefusedAtOnceAndOthersGoOn) {
  void* busy = Open(OnlineDevice(u"BUSY02"));
  void* other = Open(OnlineDevice(u"OTHER02"));
  std::mutex mutex;
  std::condition_variable changed;
  bool inside = false;
  bool release = false;
  DeviceScript().control_hook = [&] {
    std::unique_lock lock(mutex);
    if (inside) return;  // only the first call waits
    inside = true;
    changed.notify_all();
    changed.wait(lock, [&] { return release; });
  };
  std::thread first([&] { EXPECT_TRUE(Call(busy, LLD_CC_GET_CURRENT).ok); });
  {
    std::unique_lock lock(mutex);
    // Waits until the first thread is really inside the device before probing the busy handle.
    changed.wait(lock, [&] { return inside; });
  }
  EXPECT_EQ(Call(busy, LLD_CC_GET_FIRMWARE_VERSION).result,
            ResultDocument(LLD_E_IN_USE, "The scanner is in use by another application."));
  EXPECT_EQ(Call(busy, LLD_CC_CLOSE_DEVICE).result,
            ResultDocument(LLD_E_IN_USE, "The scanner is in use by another application."));
  EXPECT_TRUE(Call(other, LLD_CC_GET_FIRMWARE_VERSION).ok);
  {
    // release is set under the mutex before notifying, so the blocked hook's predicate cannot miss
    // it.
    std::lock_guard lock(mutex);
    release = true;
  }
  changed.notify_all();
  first.join();
  Close(busy);
  Close(other);
}

}  // namespace
}  // namespace pw::lld::testing
