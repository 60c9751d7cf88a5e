// A device object for the exports' tests.
#include "test_device.h"

#include "lld/control_codes.h"

namespace pw::lld::testing {

// A function-local static, built on first use: every TestDevice in the process reads and logs into
// this one script.
TestDeviceScript& DeviceScript() {
  static TestDeviceScript script;
  return script;
}

// live rises here and falls in the destructor, so it counts the objects not yet destroyed.
TestDevice::TestDevice(std::u16string_view path) : CKELBaseLLD(path) { ++DeviceScript().live; }

TestDevice::~TestDevice() { --DeviceScript().live; }

// Logs the code and runs the hook before answering. Only codes with the LLD_CC_XML_OUT bit, and a
// non-null out pointer, receive "<FromDevice/>".
std::uint32_t TestDevice::DoControlCode(std::uint32_t code, const char16_t*, com::BSTR* pstrOut, void*, std::size_t,
                                        void*, std::size_t*) {
  DeviceScript().codes.push_back(code);
  if (DeviceScript().control_hook) DeviceScript().control_hook();
  if ((code & LLD_CC_XML_OUT) != 0 && pstrOut != nullptr) *pstrOut = com::SysAllocString(u"<FromDevice/>");
  return DeviceScript().control_result;
}

std::uint32_t TestDevice::Read(std::uint8_t* pbyBufferOut, std::size_t* pstActualSizeOut, com::BSTR* pstrMetaOut,
                               std::uint32_t* pdwBoundary) {
  // Metadata is written before the result is checked, so it is handed back on failure as well.
  if (DeviceScript().read_metadata) *pstrMetaOut = com::SysAllocString(DeviceScript().read_metadata->c_str());
  // On success, exactly one byte is written, so the caller's buffer needs room for at least one.
  if (DeviceScript().read_result == 0) {
    pbyBufferOut[0] = 0x5A;
    *pstActualSizeOut = 1;
    *pdwBoundary = 2;
  }
  return DeviceScript().read_result;
}

std::uint32_t TestDevice::OpenScanner() {
  ++DeviceScript().opens;
  return DeviceScript().open_result;
}

std::uint32_t TestDevice::CloseScanner() {
  ++DeviceScript().closes;
  return 0;
}

void TestDevice::ReleaseAtProcessDetach() { ++DeviceScript().detached; }

std::unique_ptr<CKELBaseLLD> TestDevice::Make(std::u16string_view path) { return std::make_unique<TestDevice>(path); }

}  // namespace pw::lld::testing
