// Read's argument checks as one table, and the result document that replaces the metadata on failure.
#include <gtest/gtest.h>

#include "exports_fixture.h"
#include "lld/device_list.h"
#include "lld/lld_errors.h"

namespace pw::lld::testing {
namespace {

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

struct ReadCase {
  const char* what;
  unsigned missing;
  std::uint32_t result;  // 0: success
  bool meta_written;
};

constexpr const char* kHandleText = "An invalid device handle has been passed to the LLD.";
constexpr const char* kParameterText = "An LLD function has received an invalid parameter.";
constexpr const char* kInUseText = "The scanner is in use by another application.";

const char* TextOf(std::uint32_t code) {
  return code == LLD_E_INVALID_HANDLE ? kHandleText : code == LLD_E_IN_USE ? kInUseText : kParameterText;
}

class ReadTableTest : public ExportsTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(ReadTableTest, ResultAndMetadata) {
  const ReadCase& c = GetParam();
  void* handle = Open(OnlineDevice(u"READ01"));
  ASSERT_NE(handle, nullptr);
  CKELBaseLLD* held = nullptr;
  if (c.missing & kInUse) {
    ASSERT_EQ(Devices().LockScannerClass(handle, &held), LLD_OK);
  }
  if (c.missing & kNoHandle) handle = nullptr;
  if (c.missing & kUnknownHandle) handle = reinterpret_cast<void*>(std::uintptr_t{0x5150});

  std::uint8_t buffer[16] = {};
  std::size_t size = (c.missing & kZeroSize) ? 0 : sizeof buffer;
  com::BSTR meta = nullptr;
  std::uint32_t boundary = 0;
  const bool ok = Read(handle, (c.missing & kNoBuffer) ? nullptr : buffer, (c.missing & kNoSize) ? nullptr : &size,
                       (c.missing & kNoMeta) ? nullptr : &meta, (c.missing & kNoBoundary) ? nullptr : &boundary) != 0;
  com::Bstr owned = com::Bstr::TakeOwnership(meta);

  EXPECT_EQ(ok, c.result == 0) << c.what;
  EXPECT_EQ(!owned.IsNull(), c.meta_written) << c.what;
  if (c.meta_written) {
    EXPECT_EQ(owned, std::u16string_view(ResultDocument(c.result, TextOf(c.result)))) << c.what;
  }
  if (held != nullptr) Devices().UnlockScannerClass(held);
}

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
