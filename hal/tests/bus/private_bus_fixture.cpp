// The private-bus fixture: a program copy, its registration, the daemon and the local-server activator.
#include "private_bus_fixture.h"

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>

#include "hal/coclasses.h"
#include "local_server_activator.h"
#include "platform/com/activation.h"
#include "platform/com/bstr_holder.h"
#include "platform/com/variant.h"
#include "platform/registry/registry.h"
#include "platform/win_error.h"
#include "vbuffer_registration.h"

namespace pw::hal::testing {

// The device path that SetUp stores as the SymbolicName value of device class instance 0000.
inline constexpr const char16_t* kDevicePath =
    u"\\\\?\\usb#vid_1234&pid_5150#SN0001#{6bdd1fc6-810f-11d0-bec7-08002be2092f}";

// The order matters: the buffer classes and the device key are in the registry before
// StartPrivateBus registers the copy and starts the daemon. The activator is installed only once
// the bus exists. StartPrivateBus throws naming the step that failed, and ASSERT_NO_THROW turns
// that into a setup failure.
void PrivateBusTest::SetUp() {
  root_ = std::getenv("PW5150_ROOT");
  ASSERT_TRUE(vbuffer::testing::RegisterBufferClasses(PW_VBUFFER_SERVER));
  registry::Key device;
  ASSERT_EQ(device.Create(registry::HKEY_LOCAL_MACHINE,
                          u"SYSTEM\\CurrentControlSet\\Control\\Class\\{6bdd1fc6-810f-11d0-bec7-08002be2092f}\\0000"),
            win::ERROR_SUCCESS);
  ASSERT_EQ(device.SetString(u"SymbolicName", kDevicePath), win::ERROR_SUCCESS);
  ASSERT_NO_THROW(StartPrivateBus(PW_FAKE_LLD_FOLDER, copy_, daemon_, Registration()));
  bus::InstallLocalServerActivator();
}

// The activator is uninstalled before the daemon is stopped. Resetting the optional stops the
// daemon.
void PrivateBusTest::TearDown() {
  com::SetLocalServerActivator({});
  daemon_.reset();
}

// On failure this records the error but still returns the (then null) pointer, so callers that
// need an instance check it themselves.
com::ComPtr<IKELHAL> PrivateBusTest::NewInstance() {
  com::ComPtr<IKELHAL> hal;
  const HRESULT hr = com::CoCreateInstance(kScannerCoclasses[0], nullptr, com::CLSCTX_LOCAL_SERVER, IKELHAL::kIid,
                                           reinterpret_cast<void**>(hal.Put()));
  EXPECT_EQ(hr, com::S_OK);
  return hal;
}

// A null `in` or `out` is replaced by an empty VARIANT, because the call always passes both. The
// answer text is copied out only when `text_out` is given. Only the local empty output is cleared;
// a caller's own `out` is left for the caller to clear.
HRESULT PrivateBusTest::Control(IKELHAL& hal, std::int32_t code, com::VARIANT* in, com::VARIANT* out,
                                const char16_t* text, std::u16string* text_out) {
  com::VARIANT empty_in;
  com::VARIANT empty_out;
  com::VariantInit(&empty_in);
  com::VariantInit(&empty_out);
  com::Bstr text_in(text);
  com::Bstr answer;
  const HRESULT hr = hal.Control(code, text_in.Get(), answer.Put(), in ? in : &empty_in, out ? out : &empty_out);
  if (text_out != nullptr) *text_out = std::u16string(answer.View());
  com::VariantClear(&empty_out);
  return hr;
}

// Code 14 is sent only if code 35 succeeded; otherwise code 35's failure is returned unchanged.
HRESULT PrivateBusTest::Connect(IKELHAL& hal) {
  com::VARIANT pid;
  com::VariantInit(&pid);
  pid.vt = com::VT_UI4;
  pid.ulVal = static_cast<std::uint32_t>(::getpid());
  const HRESULT hr = Control(hal, 35, &pid);
  return com::FAILED(hr) ? hr : Control(hal, 14);
}

}  // namespace pw::hal::testing
