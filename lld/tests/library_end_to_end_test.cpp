// libPW5150LD.so as the HAL loads it: the simulated scanner in the device list, the namespace list, and argument errors as result documents.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "lld/control_codes.h"
#include "lld/lld_exports.h"
#include "platform/com/bstr_holder.h"
#include "platform/dylib/library.h"
#include "platform/registry/key.h"
#include "platform/resources/resource_module.h"
#include "platform/stillimage/class_key.h"
#include "platform/stillimage/device_path.h"
#include "platform/text.h"
#include "platform/win_error.h"
#include "simscanner/device_options.h"
#include "simscanner/sim_server.h"
#include "testing/simulated_device.h"

namespace pw::lld::testing {
namespace {

// Returns the installed device's path. On failure it records a test failure and returns an empty
// string, so the test goes on.
std::string InstallSimulated(const std::string& instance, const std::string& serial) {
  const std::optional<std::string> path = pw::testing::InstallSimulatedDevice(serial, {.instance = instance});
  EXPECT_TRUE(path);
  return path.value_or(std::string());
}

// The expected result document, with the code in decimal: 0x8003 appears as 32771.
std::u16string Result(std::uint32_t code, const char* text) {
  return *platform::Utf8ToUtf16("<Result><ErrorCode>" + std::to_string(code) + "</ErrorCode><Description>" + text +
                                "</Description></Result>");
}

class LibraryTest : public ::testing::Test {
 protected:
  // A fatal failure here stops the test body from running, so the tests never call a null export.
  void SetUp() override {
    library_ = dylib::Library::Open(PW_LLD_LIBRARY);
    ASSERT_TRUE(library_) << library_.Error();
    control_ = library_.Function<ControlFn>(kControlExport);
    read_ = library_.Function<ReadFn>(kReadExport);
    ASSERT_NE(control_, nullptr);
    ASSERT_NE(read_, nullptr);
  }

  struct Answer {
    bool ok;
    std::u16string result;
    std::optional<std::u16string> out;  // set when the call wrote *pstrOut
  };

  // No input size is passed. `ok` is the nonzero return, and `out` is set only when the library
  // wrote *pstrOut.
  Answer Call(void* handle, std::uint32_t code, const char16_t* in = nullptr, void* pOut = nullptr,
              std::size_t* size = nullptr) {
    com::BSTR out = nullptr;
    com::BSTR result = nullptr;
    Answer answer;
    answer.ok = control_(handle, code, in, &out, nullptr, 0, pOut, size, &result) != 0;
    answer.result = com::Bstr::TakeOwnership(result).ToU16String();
    if (out != nullptr) answer.out = com::Bstr::TakeOwnership(out).ToU16String();
    return answer;
  }

  dylib::Library library_;
  ControlFn control_ = nullptr;
  ReadFn read_ = nullptr;
};

TEST_F(LibraryTest, ExportsOnlyItsEntries) {
  // Neither the plain name nor the mangled C++ name may be reachable through the library's symbol
  // table.
  EXPECT_EQ(library_.Symbol("SetDeviceFactory"), nullptr);
  EXPECT_EQ(library_.Symbol("_ZN2pw3lld7DevicesEv"), nullptr);
}

// Only the installed instance with a running simulator behind it should appear in the list, and
// its ID is 0.
TEST_F(LibraryTest, ListsThePresentSimulatedScanner) {
  simscanner::DeviceOptions options;
  options.serial = "LLDE2E01";
  simscanner::SimServer server(options);
  const std::string present = InstallSimulated("0000", options.serial);
  InstallSimulated("0001", "LLDGONE1");  // installed, no scanner behind it

  const Answer list = Call(nullptr, LLD_CC_GET_DEVICE_LIST);
  EXPECT_TRUE(list.ok);
  EXPECT_EQ(list.result, Result(0, "Unknown Error Code"));
  ASSERT_TRUE(list.out);
  // The expected list has CRLF line ends and a tab indent, and the device path is wrapped in
  // CDATA.
  EXPECT_EQ(*list.out, u"<DeviceList ScannerModel=\"PW5150\">\r\n\t<DeviceID ID=\"0\"><![CDATA[" +
                           *platform::Utf8ToUtf16(present) + u"]]></DeviceID>\r\n</DeviceList>");
}

TEST_F(LibraryTest, NoScannerGivesAnEmptyList) {
  const Answer list = Call(nullptr, LLD_CC_GET_DEVICE_LIST);
  EXPECT_TRUE(list.ok);
  // Comparing the optional with a string also fails when nothing was written to `out`.
  EXPECT_EQ(list.out, u"<DeviceList ScannerModel=\"PW5150\">\r\n</DeviceList>");
}

TEST_F(LibraryTest, NamespaceList) {
  const Answer list = Call(nullptr, LLD_CC_GET_NAMESPACE_LIST);
  EXPECT_TRUE(list.ok);
  ASSERT_TRUE(list.out);
  // rfind at position 0 checks a prefix: the document must start with these exact characters,
  // spaces included.
  EXPECT_EQ(list.out->rfind(u"<NamespaceList>         <Namespace>", 0), 0u);
  EXPECT_NE(list.out->find(u"/xmlschemas/1.0/KELTypes</Namespace>"), std::u16string::npos);
}

// Without a device (no handle, an unknown one) the supported settings come from
// the library's own resource 110.
TEST_F(LibraryTest, SupportedSettingsWithoutADevice) {
  // RTLD_NOLOAD returns the copy SetUp already loaded instead of loading another. The dlclose
  // gives back only the reference this call took.
  void* handle = dlopen(PW_LLD_LIBRARY, RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(handle, nullptr);
  const auto module = platform::ResourceModule::FromHandle(handle);
  ASSERT_TRUE(module);
  ASSERT_TRUE(module->Find(platform::kXmlResource, 110).has_value());
  dlclose(handle);

  int unknown = 0;
  // One run with no handle and one with the address of a local that was never opened.
  for (void* device : {static_cast<void*>(nullptr), static_cast<void*>(&unknown)}) {
    const Answer supported = Call(device, LLD_CC_GET_SUPPORTED);
    EXPECT_TRUE(supported.ok);
    EXPECT_EQ(supported.result, Result(0, "Unknown Error Code"));
    ASSERT_TRUE(supported.out);
    EXPECT_EQ(supported.out->rfind(u"<", 0), 0u);
    EXPECT_NE(supported.out->find(u"HardwareSettings"), std::u16string::npos);
    EXPECT_NE(supported.out->find(u"PW5150"), std::u16string::npos);
  }
}

TEST_F(LibraryTest, ArgumentErrorsAsResultDocuments) {
  const char* invalid_handle = "An invalid device handle has been passed to the LLD.";
  const char* invalid_parameter = "An LLD function has received an invalid parameter.";
  const char* not_implemented = "The requested function is not implemented in the LLD.";
  const std::u16string offline = u"\\\\?\\usb#vid_f0e5&pid_5150#NOBODY01#{6bdd1fc6-810f-11d0-bec7-08002be2092f}";
  void* handle_slot = nullptr;
  std::size_t capacity = sizeof handle_slot;
  std::size_t short_capacity = 4;
  // A handle value that no open ever returned.
  void* unknown = reinterpret_cast<void*>(std::uintptr_t{0x5150});

  struct Case {
    const char* what;
    Answer answer;
    std::u16string expected;
  } cases[] = {
      {"status without handle", Call(nullptr, LLD_CC_GET_STATUS), Result(0x8003, invalid_handle)},
      {"lock with unknown handle", Call(unknown, LLD_CC_LOCK_SCANNER), Result(0x8003, invalid_handle)},
      {"close with unknown handle", Call(unknown, LLD_CC_CLOSE_DEVICE), Result(0x8003, invalid_handle)},
      {"hardware reset", Call(nullptr, LLD_CC_RESET_HARDWARE), Result(0x800A, not_implemented)},
      {"unknown device-less code", Call(nullptr, 0x00000042), Result(0x800A, not_implemented)},
      {"schema of another URI", Call(nullptr, LLD_CC_GET_SCHEMA, u"urn:other"), Result(0x8005, invalid_parameter)},
      {"open without a path", Call(nullptr, LLD_CC_OPEN_DEVICE, nullptr, &handle_slot, &capacity),
       Result(0x8005, invalid_parameter)},
      {"open with a short handle buffer", Call(nullptr, LLD_CC_OPEN_DEVICE, offline.c_str(), &handle_slot,
                                               &short_capacity),
       Result(0x8005, invalid_parameter)},
      {"open of an offline device", Call(nullptr, LLD_CC_OPEN_DEVICE, offline.c_str(), &handle_slot, &capacity),
       Result(0x8000, "Cannot connect to the scanner.")},
  };
  // Every case must fail, answer with its result document and write no out-string.
  for (const Case& c : cases) {
    EXPECT_FALSE(c.answer.ok) << c.what;
    EXPECT_EQ(c.answer.result, c.expected) << c.what;
    EXPECT_FALSE(c.answer.out) << c.what;
  }
  // None of the failed opens may write a handle into the slot.
  EXPECT_EQ(handle_slot, nullptr);

  std::uint8_t buffer[8];
  std::size_t size = sizeof buffer;
  com::BSTR meta = nullptr;
  std::uint32_t boundary = 0;
  // Read with no handle returns 0 and puts the invalid-handle result document into its metadata
  // string.
  EXPECT_EQ(read_(nullptr, buffer, &size, &meta, &boundary), 0);
  EXPECT_EQ(com::Bstr::TakeOwnership(meta), std::u16string_view(Result(0x8003, invalid_handle)));
}

}  // namespace
}  // namespace pw::lld::testing
