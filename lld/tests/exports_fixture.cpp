// The exports linked into the test with the test device object as the model.
#include "exports_fixture.h"

#include "lld/device_list.h"
#include "lld/kel_base_lld.h"
#include "lld/xml_text.h"
#include "support/diag/diag_thread.h"
#include "support/util/c_locale.h"
#include "support/util/device_on.h"

namespace pw::lld::testing {

std::u16string ResultDocument(std::uint32_t code, const char* description) {
  return Widen(support::FormatStringC("<Result><ErrorCode>%d</ErrorCode><Description>%s</Description></Result>",
                                      static_cast<int>(code), description));
}

void ExportsTest::SetUp() {
  DeviceScript() = TestDeviceScript{};
  SetDeviceFactory(&TestDevice::Make);
}

void ExportsTest::TearDown() {
  SetDeviceFactory(nullptr);
  // Devices a test left open go with it.
  Devices().DetachAll();
  // An open starts the diagnostic thread and only the last close (or the
  // library's unload) stops it.
  support::StopDiagThread();
}

std::u16string ExportsTest::OnlineDevice(const std::u16string& serial, bool online) {
  const std::u16string path = u"\\\\?\\usb#vid_f0e5&pid_5150#" + serial + u"#{6bdd1fc6-810f-11d0-bec7-08002be2092f}";
  if (online) {
    platform::sync::EventOptions options;
    options.initially_set = true;
    online_.push_back(platform::sync::NamedEvent::Create(*support::DeviceOnEventName(path), options));
  }
  return path;
}

void* ExportsTest::Open(const std::u16string& path) {
  void* handle = nullptr;
  std::size_t size = sizeof handle;
  com::BSTR result = nullptr;
  const std::int32_t ok = Control(nullptr, LLD_CC_OPEN_DEVICE, path.c_str(), nullptr, nullptr, 0, &handle, &size, &result);
  com::Bstr owned = com::Bstr::TakeOwnership(result);
  EXPECT_EQ(ok != 0, handle != nullptr);
  EXPECT_EQ(size, ok ? sizeof handle : 0u);
  return handle;
}

void ExportsTest::Close(void* handle) {
  const ControlCall closed = Call(handle, LLD_CC_CLOSE_DEVICE);
  EXPECT_TRUE(closed.ok);
}

ControlCall ExportsTest::Call(void* handle, std::uint32_t code, const char16_t* strIn, bool with_out, void* pIn,
                              std::size_t stSizeIn, void* pOut, std::size_t* pstOutBuffSize) {
  // A marker that shows whether the call wrote the slot.
  com::Bstr marker(std::u16string_view(u"untouched"));
  com::BSTR out = marker.Get();
  com::BSTR result = nullptr;
  ControlCall call;
  call.ok = Control(handle, code, strIn, with_out ? &out : nullptr, pIn, stSizeIn, pOut, pstOutBuffSize, &result) != 0;
  call.result = com::Bstr::TakeOwnership(result).ToU16String();
  if (out != marker.Get()) {
    call.out_touched = true;
    call.out = com::Bstr::TakeOwnership(out).ToU16String();
  }
  return call;
}

}  // namespace pw::lld::testing
