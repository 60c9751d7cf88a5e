// Values: typed round trips, the default value, and buffer sizing as callers use it.
#include "platform/registry/registry.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/win_error.h"

namespace pw::platform::registry {
namespace {

using namespace pw::win;

// Each test starts with key_ created or opened at one device-class path in the machine hive.
class RegistryValues : public ::testing::Test {
 protected:
  // An assertion failure here ends the test before its body runs.
  void SetUp() override {
    ASSERT_EQ(key_.Create(HKEY_LOCAL_MACHINE, u"SYSTEM\\CurrentControlSet\\Control\\Class\\{6bdd1fc6}\\0000"),
              ERROR_SUCCESS);
  }
  Key key_;
};

// Stores one value through each typed setter, then reads every one back through a second handle,
// so the data must survive the hive file rather than one handle's state.
TEST_F(RegistryValues, EveryTypedHelperRoundTripsThroughTheFile) {
  const std::vector<std::u16string> list = {u"first", u"\u6587\u66f8", u"C:\\x"};
  const std::vector<std::uint8_t> blob = {0, 1, 0xfe, 0xff, 0};
  ASSERT_EQ(key_.SetString(u"FriendlyName", u"Quillon Pagewell 5150"), ERROR_SUCCESS);
  // SetString takes the type, so the same text can be stored as REG_EXPAND_SZ.
  ASSERT_EQ(key_.SetString(u"Path", u"%ProgramFiles%\\Lumora", REG_EXPAND_SZ), ERROR_SUCCESS);
  ASSERT_EQ(key_.SetString(u"", u"default"), ERROR_SUCCESS);
  // The narrow overloads take name and text as UTF-8 and return UTF-8 on read.
  ASSERT_EQ(key_.SetString("Utf8", "caf\xC3\xA9"), ERROR_SUCCESS);
  ASSERT_EQ(key_.SetDword(u"STI_ESC", 0xDEADBEEF), ERROR_SUCCESS);
  ASSERT_EQ(key_.SetQword(u"Big", 0x0123456789ABCDEFull), ERROR_SUCCESS);
  ASSERT_EQ(key_.SetMultiString(u"List", list), ERROR_SUCCESS);
  // An empty list is allowed and reads back as an empty vector.
  ASSERT_EQ(key_.SetMultiString(u"Empty", {}), ERROR_SUCCESS);
  ASSERT_EQ(key_.SetBinary(u"Blob", blob), ERROR_SUCCESS);
  ASSERT_EQ(key_.SetValue(u"None", REG_NONE, nullptr, 0), ERROR_SUCCESS);

  // A new handle reads what the file holds.
  Key key;
  // The path differs in the case of its braced part, yet opens the same key.
  ASSERT_EQ(key.Open(HKEY_LOCAL_MACHINE, u"SYSTEM\\CurrentControlSet\\Control\\Class\\{6BDD1FC6}\\0000"),
            ERROR_SUCCESS);
  std::u16string text;
  ASSERT_EQ(key.GetString(u"friendlyname", text), ERROR_SUCCESS);
  EXPECT_EQ(text, u"Quillon Pagewell 5150");
  ASSERT_EQ(key.GetString(u"Path", text), ERROR_SUCCESS);  // not expanded
  EXPECT_EQ(text, u"%ProgramFiles%\\Lumora");
  ASSERT_EQ(key.GetString(u"", text), ERROR_SUCCESS);
  EXPECT_EQ(text, u"default");
  std::string utf8;
  ASSERT_EQ(key.GetString("Utf8", utf8), ERROR_SUCCESS);
  EXPECT_EQ(utf8, "caf\xC3\xA9");
  std::uint32_t dword = 0;
  ASSERT_EQ(key.GetDword(u"STI_ESC", dword), ERROR_SUCCESS);
  EXPECT_EQ(dword, 0xDEADBEEFu);
  std::uint64_t qword = 0;
  ASSERT_EQ(key.GetQword(u"Big", qword), ERROR_SUCCESS);
  EXPECT_EQ(qword, 0x0123456789ABCDEFull);
  std::vector<std::u16string> strings;
  ASSERT_EQ(key.GetMultiString(u"List", strings), ERROR_SUCCESS);
  EXPECT_EQ(strings, list);
  ASSERT_EQ(key.GetMultiString(u"Empty", strings), ERROR_SUCCESS);
  EXPECT_TRUE(strings.empty());
  std::vector<std::uint8_t> bytes;
  ASSERT_EQ(key.GetBinary(u"Blob", bytes), ERROR_SUCCESS);
  EXPECT_EQ(bytes, blob);
  std::uint32_t type = 99;
  // This QueryValue overload returns both the type and the raw data; REG_NONE with no data gives
  // an empty vector.
  ASSERT_EQ(key.QueryValue(u"None", type, bytes), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_NONE);
  EXPECT_TRUE(bytes.empty());

  // Each string is stored with its terminator, as Windows callers count it.
  std::uint32_t size = 0;
  ASSERT_EQ(key.QueryValue(u"FriendlyName", &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_SZ);
  // 21 characters plus a terminator, 2 bytes each: 44.
  EXPECT_EQ(size, 2u * (21 + 1));
  ASSERT_EQ(key.QueryValue(u"List", &type, nullptr, &size), ERROR_SUCCESS);
  // "first" plus NUL is 6 units, two CJK characters plus NUL 3, "C:\x" plus NUL 5, plus the list's
  // final NUL: 15 units, 30 bytes.
  EXPECT_EQ(size, 2u * (6 + 3 + 5 + 1));
}

// A failing typed read returns an error and leaves its output variable untouched.
TEST_F(RegistryValues, TypedReadsRefuseOtherTypesAndLeaveTheOutputAlone) {
  ASSERT_EQ(key_.SetString(u"Text", u"1"), ERROR_SUCCESS);
  ASSERT_EQ(key_.SetDword(u"Number", 1), ERROR_SUCCESS);
  // A REG_DWORD holding only 2 bytes is stored raw without complaint.
  ASSERT_EQ(key_.SetValue(u"Short", REG_DWORD, "\x01\x02", 2), ERROR_SUCCESS);
  std::uint32_t dword = 42;
  EXPECT_EQ(key_.GetDword(u"Text", dword), ERROR_UNSUPPORTED_TYPE);
  // The type matches, but 2 bytes cannot fill a dword, so the read is refused.
  EXPECT_EQ(key_.GetDword(u"Short", dword), ERROR_UNSUPPORTED_TYPE);
  EXPECT_EQ(key_.GetDword(u"Missing", dword), ERROR_FILE_NOT_FOUND);
  // Still 42 after all three failed reads.
  EXPECT_EQ(dword, 42u);
  std::u16string text = u"kept";
  EXPECT_EQ(key_.GetString(u"Number", text), ERROR_UNSUPPORTED_TYPE);
  EXPECT_EQ(text, u"kept");
  std::uint64_t qword = 0;
  EXPECT_EQ(key_.GetQword(u"Number", qword), ERROR_UNSUPPORTED_TYPE);
  std::vector<std::u16string> list;
  EXPECT_EQ(key_.GetMultiString(u"Text", list), ERROR_UNSUPPORTED_TYPE);
  // An empty entry would end a REG_MULTI_SZ list early, so it is refused.
  EXPECT_EQ(key_.SetMultiString(u"List", {u"a", u""}), ERROR_INVALID_PARAMETER);

  // What other writers store raw still reads as text: cut at the first NUL,
  // with or without a terminator.
  ASSERT_EQ(key_.SetValue(u"Raw", REG_SZ, u"ab\0cd", 10), ERROR_SUCCESS);
  ASSERT_EQ(key_.GetString(u"Raw", text), ERROR_SUCCESS);
  EXPECT_EQ(text, u"ab");
  // 6 bytes are "xyz" with no terminator, and the read still returns the whole text.
  ASSERT_EQ(key_.SetValue(u"Raw", REG_SZ, u"xyz", 6), ERROR_SUCCESS);
  ASSERT_EQ(key_.GetString(u"Raw", text), ERROR_SUCCESS);
  EXPECT_EQ(text, u"xyz");

  // Deletion ignores case; the second delete finds nothing.
  EXPECT_EQ(key_.DeleteValue(u"TEXT"), ERROR_SUCCESS);
  EXPECT_EQ(key_.DeleteValue(u"Text"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(key_.GetString(u"Text", text), ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryValues, QueryValueSizesBuffersTheWayCallersExpect) {
  ASSERT_EQ(key_.SetString(u"SymbolicName", u"\\\\?\\usb#vid_1234&pid_5678#SN01"), ERROR_SUCCESS);
  // The text is 30 characters ("\\?\" is 4, the rest 26), so with its terminator it needs 62
  // bytes.
  const std::uint32_t needed = 2 * (30 + 1);

  std::uint32_t size = 0;
  std::uint32_t type = 0;
  ASSERT_EQ(key_.QueryValue(u"SymbolicName", &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, needed);

  char16_t buffer[64] = {};
  // One byte short gives ERROR_MORE_DATA and sets size to the bytes needed.
  size = needed - 1;
  EXPECT_EQ(key_.QueryValue(u"SymbolicName", &type, buffer, &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, needed);
  // The full buffer of 64 units is 128 bytes; on success size reports the 62 bytes written.
  size = sizeof buffer;
  ASSERT_EQ(key_.QueryValue(u"SymbolicName", &type, buffer, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, needed);
  EXPECT_EQ(std::u16string(buffer), u"\\\\?\\usb#vid_1234&pid_5678#SN01");

  // A caller that reads "a 4-byte value of any type".
  ASSERT_EQ(key_.SetDword(u"DisableButtons", 0xC001), ERROR_SUCCESS);
  std::uint32_t mask = 0;
  size = sizeof mask;
  // The type pointer may be null, and the data fills a 4-byte integer directly.
  ASSERT_EQ(key_.QueryValue(u"DisableButtons", nullptr, &mask, &size), ERROR_SUCCESS);
  EXPECT_EQ(mask & 0xC000, 0xC000u);

  // Data without a size pointer is refused, since the buffer's length cannot be known.
  EXPECT_EQ(key_.QueryValue(u"SymbolicName", nullptr, buffer, nullptr), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(key_.QueryValue(u"Missing", &type, buffer, &size), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(key_.QueryValue(u"SymbolicName", nullptr, nullptr, nullptr), ERROR_SUCCESS);  // exists
}

}  // namespace
}  // namespace pw::platform::registry
