// Read's argument checks as one table, and the result document that replaces the metadata on failure.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "exports_fixture.h"
#include "recording_log.h"
#include "support/log/api_logger.h"
#include "support/log/log_holder.h"
#include "lld/device_list.h"
#include "lld/lld_errors.h"

namespace pw::lld::testing {
namespace {

// Bit flags for what a case takes away from the Read call; one case may combine several. `kAll` is
// 0: nothing is taken away.
enum ReadMissing : unsigned {
  kAll = 0,
  kNoHandle = 1,
  kUnknownHandle = 2,
  kInUse = 4,
  kNoBuffer = 8,
  kNoSize = 16,
  kZeroSize = 32,
  kNoMeta = 64,
  kNoBoundary = 128,
};

// One table row: its label, the bits of `ReadMissing` it applies, the code Read must fail with,
// and whether a result document must come back in the metadata slot.
struct ReadCase {
  const char* what;
  unsigned missing;
  std::uint32_t result;  // 0: success
  bool meta_written;
};

constexpr const char* kHandleText = "An invalid device handle has been passed to the LLD.";
constexpr const char* kParameterText = "An LLD function has received an invalid parameter.";
constexpr const char* kInUseText = "The scanner is in use by another application.";

// Gives the result document's text for a code. Any code other than the handle and in-use codes
// gets the invalid-parameter text.
const char* TextOf(std::uint32_t code) {
  return code == LLD_E_INVALID_HANDLE ? kHandleText : code == LLD_E_IN_USE ? kInUseText : kParameterText;
}

class ReadTableTest : public ExportsTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(ReadTableTest, ResultAndMetadata) {
  const ReadCase& c = GetParam();
  void* handle = Open(OnlineDevice(u"READ01"));
  ASSERT_NE(handle, nullptr);
  CKELBaseLLD* held = nullptr;
  // For the in-use case, the handle's scanner class is locked before Read, so Read finds it held.
  // The lock is released at the end of the test.
  if (c.missing & kInUse) {
    ASSERT_EQ(Devices().LockScannerClass(handle, &held), LLD_OK);
  }
  if (c.missing & kNoHandle) handle = nullptr;
  // An arbitrary pointer value that `Open` never returned, so the handle lookup cannot find it.
  if (c.missing & kUnknownHandle) handle = reinterpret_cast<void*>(std::uintptr_t{0x5150});

  std::uint8_t buffer[16] = {};
  std::size_t size = (c.missing & kZeroSize) ? 0 : sizeof buffer;
  com::BSTR meta = nullptr;
  std::uint32_t boundary = 0;
  const bool ok = Read(handle, (c.missing & kNoBuffer) ? nullptr : buffer, (c.missing & kNoSize) ? nullptr : &size,
                       (c.missing & kNoMeta) ? nullptr : &meta, (c.missing & kNoBoundary) ? nullptr : &boundary) != 0;
  // `owned` takes the returned string, so it is freed when the test ends, whichever way the checks
  // go.
  com::Bstr owned = com::Bstr::TakeOwnership(meta);

  EXPECT_EQ(ok, c.result == 0) << c.what;
  // A result document comes back only when there is a slot for it. Every case without `kNoMeta`
  // expects one; the cases with it expect a null metadata slot.
  EXPECT_EQ(!owned.IsNull(), c.meta_written) << c.what;
  if (c.meta_written) {
    EXPECT_EQ(owned, std::u16string_view(ResultDocument(c.result, TextOf(c.result)))) << c.what;
  }
  if (held != nullptr) Devices().UnlockScannerClass(held);
}

// Every row is a failure, each expecting its own code. "no buffer and no metadata slot" shows that
// the buffer check still reports an invalid parameter when no document can be returned.
INSTANTIATE_TEST_SUITE_P(
    Exports, ReadTableTest,
    ::testing::Values(ReadCase{"no handle", kNoHandle, LLD_E_INVALID_HANDLE, true},
                      ReadCase{"unknown handle", kUnknownHandle, LLD_E_INVALID_HANDLE, true},
                      ReadCase{"handle in use", kInUse, LLD_E_IN_USE, true},
                      ReadCase{"no buffer", kNoBuffer, LLD_E_INVALID_PARAMETER, true},
                      ReadCase{"no size", kNoSize, LLD_E_INVALID_PARAMETER, true},
                      ReadCase{"size 0", kZeroSize, LLD_E_INVALID_PARAMETER, true},
                      ReadCase{"no metadata slot", kNoMeta, LLD_E_INVALID_PARAMETER, false},
                      ReadCase{"no buffer and no metadata slot", kNoBuffer | kNoMeta, LLD_E_INVALID_PARAMETER, false},
                      ReadCase{"no boundary", kNoBoundary, LLD_E_INVALID_PARAMETER, true}));

// A successful Read passes the device's data through unchanged. The metadata is set here; the test
// expects one byte 0x5A and boundary 2 from the scripted device.
TEST_F(ExportsTest, ReadHandsOverTheDevicesData) {
  void* handle = Open(OnlineDevice(u"READ02"));
  DeviceScript().read_metadata = u"<Meta/>";
  std::uint8_t buffer[4] = {};
  std::size_t size = sizeof buffer;
  com::BSTR meta = nullptr;
  std::uint32_t boundary = 0;
  EXPECT_EQ(Read(handle, buffer, &size, &meta, &boundary), 1);
  EXPECT_EQ(com::Bstr::TakeOwnership(meta), std::u16string_view(u"<Meta/>"));
  EXPECT_EQ(size, 1u);
  EXPECT_EQ(buffer[0], 0x5A);
  EXPECT_EQ(boundary, 2u);
  Close(handle);
}

TEST_F(ExportsTest, FailedReadReplacesItsMetadataWithTheResult) {
  void* handle = Open(OnlineDevice(u"READ03"));
  // The read made a metadata document and then failed: that document is freed
  // (a leak shows under the sanitizer build) and the result takes its place.
  DeviceScript().read_metadata = u"<Meta/>";
  // Code 68 is not one of the codes named in the table, so its result document is expected to
  // carry the text "Unknown Error".
  DeviceScript().read_result = 68;
  std::uint8_t buffer[4] = {};
  std::size_t size = sizeof buffer;
  com::BSTR meta = nullptr;
  std::uint32_t boundary = 0;
  EXPECT_EQ(Read(handle, buffer, &size, &meta, &boundary), 0);
  EXPECT_EQ(com::Bstr::TakeOwnership(meta), std::u16string_view(ResultDocument(68, "Unknown Error")));
  Close(handle);
}

}  // namespace
}  // namespace pw::lld::testing

namespace pw::lld::testing {
namespace {

// With the exports' trace on, Read shows its out values at exit, and the
// handle lookups and the result builder trace under their own names.
TEST_F(ExportsTest, TheExportsTraceReadAndTheirLookups) {
  void* handle = Open(OnlineDevice(u"TRACE1"));
  ASSERT_NE(handle, nullptr);
  const auto log = std::make_shared<support::testing::RecordingLog>();
  // Both feature flags are set to info level before the recording log is installed. This makes the
  // Read trace and its data trace show in the texts checked below.
  support::LookupFeatureFlag("PW5150 LLD API")->store(support::kLogInfo);
  support::LookupFeatureFlag("PW5150 LLD API.Data")->store(support::kLogInfo);
  support::ModuleLogHolder().Set(log);
  support::ResetApiLogger();
  DeviceScript().read_result = 0;
  DeviceScript().read_metadata = u"<Result/>";
  std::uint8_t buffer[16] = {};
  std::size_t size = sizeof buffer;
  com::BSTR meta = nullptr;
  std::uint32_t boundary = 0;
  ASSERT_NE(Read(handle, buffer, &size, &meta, &boundary), 0);
  com::Bstr owned = com::Bstr::TakeOwnership(meta);
  // Makes the unlock control fail, so that the `GetLastError` trace with its error value is
  // recorded.
  DeviceScript().control_result = LLD_E_WRONG_SEQUENCE;
  EXPECT_FALSE(Call(handle, LLD_CC_UNLOCK_SCANNER).ok);
  support::ModuleLogHolder().Set(nullptr);
  support::ResetApiLogger();

  char device[64];
  // Formats the handle as 0x with upper-case hex digits, the form the `LockScannerClass` trace is
  // expected to show for it.
  std::snprintf(device, sizeof device, "0x%lX", reinterpret_cast<unsigned long>(handle));
  const std::vector<std::string> texts = log->Texts();
  // Each expected text only has to appear inside some recorded line. The `GetLastError` line is
  // checked in two pieces because the pointer between them changes from run to run. In the Read
  // line, 90 is the byte 0x5A written in decimal.
  for (const std::string& expected :
       {std::string("Read: *pbyBufferOut = 90, *pstActualSizeOut = 1, *pstrMetaOut = \r\n<Result/>\r\n, "
                    "*pdwBoundary = 2"),
        "LockScannerClass: pvDevHandle = " + std::string(device) + ", pLLD = 0x0",
        std::string("GetLastError: pLLD = 0x"), std::string(", error = 32775")}) {
    EXPECT_NE(std::find_if(texts.begin(), texts.end(),
                           [&](const std::string& text) { return text.find(expected) != std::string::npos; }),
              texts.end())
        << expected;
  }
  // Unlike the texts above, the exit line of `UnlockScannerClass` must equal a whole recorded
  // text.
  EXPECT_NE(std::find(texts.begin(), texts.end(), "UnlockScannerClass Exited."), texts.end());
}

}  // namespace
}  // namespace pw::lld::testing
