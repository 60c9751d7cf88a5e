// The HAL service in the test's own process.
#include "service_stand_in.h"

#include <algorithm>

#include "hal/coclasses.h"
#include "platform/com/activation.h"
#include "platform/com/variant.h"

namespace pw::hal::testing {

// The scanner object gets this service as its parent; the parent callbacks in the header do
// nothing.
ScannerService::ScannerService(std::u16string device_path, std::u16string lld_file_name)
    : scanner_(std::make_unique<CKELHALScanner>(this, std::move(device_path), std::move(lld_file_name), u"", false)) {}

// Each of the four methods passes straight to the scanner's raw_ method and returns its result.
HRESULT ScannerService::LockScanner(LONG lPID, LONG* lpStatus, DWORD dwTimeout) {
  return scanner_->raw_LockScanner(lPID, lpStatus, dwTimeout);
}
HRESULT ScannerService::UnlockScanner(LONG* lpStatus) { return scanner_->raw_UnlockScanner(lpStatus); }
HRESULT ScannerService::Control(LONG lCC, BSTR strXMLIn, BSTR* strXMLOut, VARIANT* pvBufIn, VARIANT* pvBufOut) {
  return scanner_->raw_Control(lCC, strXMLIn, strXMLOut, pvBufIn, pvBufOut);
}
// The hook runs after the scanner's Read whether or not that Read succeeded, and the scanner's
// result is returned either way.
HRESULT ScannerService::Read(BSTR strMMRasterName, BSTR strMMMetaData, LONG lSessionBoundary) {
  const HRESULT hr = scanner_->raw_Read(strMMRasterName, strMMMetaData, lSessionBoundary);
  if (after_read) after_read(strMMMetaData);
  return hr;
}

HRESULT ScriptedService::LockScanner(LONG lPID, LONG* /*lpStatus*/, DWORD /*dwTimeout*/) {
  calls.push_back({"LockScanner", lPID, {}, 0});
  return answer;
}
HRESULT ScriptedService::UnlockScanner(LONG* /*lpStatus*/) {
  calls.push_back({"UnlockScanner", 0, {}, 0});
  return answer;
}
// The text is copied by its stored length, so characters after an embedded null are kept;
// buffer_in stays 0 unless pvBufIn holds a VT_UI4.
HRESULT ScriptedService::Control(LONG lCC, BSTR strXMLIn, BSTR* /*strXMLOut*/, VARIANT* pvBufIn, VARIANT* /*pvBufOut*/) {
  ServiceCall call{"Control", lCC, {}, 0};
  if (strXMLIn != nullptr) call.text_in.assign(strXMLIn, com::SysStringLen(strXMLIn));
  if (pvBufIn != nullptr && pvBufIn->vt == com::VT_UI4) call.buffer_in = pvBufIn->ulVal;
  calls.push_back(call);
  // Code 35 gets its own answer, so a test can fail that call while every other call succeeds.
  return lCC == 35 ? set_pid_answer : answer;
}
HRESULT ScriptedService::Read(BSTR /*strMMRasterName*/, BSTR /*strMMMetaData*/, LONG lSessionBoundary) {
  calls.push_back({"Read", lSessionBoundary, {}, 0});
  return answer;
}

namespace {

// Each CreateInstance asks make for a new object and refuses an outer object. A null result from
// make is reported as E_OUTOFMEMORY; otherwise the made object is asked for the requested
// interface.
class ServiceFactory final : public com::ComObject<com::IClassFactory> {
 public:
  explicit ServiceFactory(std::function<com::ComPtr<IKELHAL>()> make) : make_(std::move(make)) {}
  HRESULT CreateInstance(com::IUnknown* outer, com::REFIID iid, void** object) override {
    if (object == nullptr) return com::E_POINTER;
    *object = nullptr;
    if (outer != nullptr) return com::CLASS_E_NOAGGREGATION;
    com::ComPtr<IKELHAL> made = make_();
    return made == nullptr ? com::E_OUTOFMEMORY : made->QueryInterface(iid, object);
  }
  HRESULT LockServer(bool /*lock*/) override { return com::S_OK; }

 private:
  std::function<com::ComPtr<IKELHAL>()> make_;
};

}  // namespace

// The activator keeps its own copy of the shared counter, so activations() and the installed
// function count the same int. Classes outside kScannerCoclasses are refused before they are
// counted, and each activation builds a new factory over make.
LocalServerScope::LocalServerScope(std::function<com::ComPtr<IKELHAL>()> make) {
  com::SetLocalServerActivator(
      [make = std::move(make), count = activations_](com::REFCLSID clsid, com::REFIID iid, void** object) {
        if (std::find(kScannerCoclasses.begin(), kScannerCoclasses.end(), clsid) == kScannerCoclasses.end()) {
          return com::REGDB_E_CLASSNOTREG;
        }
        ++*count;
        return com::MakeObject<ServiceFactory>(make)->QueryInterface(iid, object);
      });
}

// Installs an empty activator, so this scope's activator is removed when the scope ends.
LocalServerScope::~LocalServerScope() { com::SetLocalServerActivator({}); }

}  // namespace pw::hal::testing
