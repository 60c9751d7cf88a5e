// A tiny in-process COM server: one class with a counter, served through DllGetClassObject.
#include <array>

#include "platform/com/bstr.h"
#include "platform/com/class_factory.h"
#include "platform/com/server_exports.h"
#include "test_server_interface.h"

namespace {

using namespace pw::com;
using pw::com::testing::INamedCounter;

// Counter keeps a running total that Add grows and reports, and GetName hands out a new string for
// the caller to free.
class Counter final : public ComObject<INamedCounter> {
 public:
  HRESULT Add(LONG amount, LONG* total) override {
    if (total == nullptr) return E_POINTER;
    total_ += amount;
    *total = total_;
    return S_OK;
  }

  HRESULT GetName(BSTR* name) override {
    if (name == nullptr) return E_POINTER;
    *name = SysAllocString(u"counter");
    // A null result from SysAllocString is reported as E_OUTOFMEMORY.
    return *name == nullptr ? E_OUTOFMEMORY : S_OK;
  }

 private:
  LONG total_ = 0;
};

// DllGetClassObject looks up the requested CLSID in this table; only kCounterClsid is served.
const std::array kClasses = {
    ClassEntry{pw::com::testing::kCounterClsid, &MakeClassFactory<Counter>},
};

}  // namespace

PW_EXPORT pw::com::HRESULT PW_STDCALL DllGetClassObject(const pw::com::CLSID& clsid,
                                                        const pw::com::IID& iid, void** object) {
  return pw::com::GetClassObjectFromTable(kClasses, clsid, iid, object);
}

// The library may be unloaded when CanUnloadModule reports no module locks held.
PW_EXPORT pw::com::HRESULT PW_STDCALL DllCanUnloadNow() { return pw::com::CanUnloadModule(); }
