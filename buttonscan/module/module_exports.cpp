// The in-process server's exports: the class object of Scanner_PW5150, unloading, registration and DllInstall.
#include <string_view>

#include "platform/com/aggregatable.h"
#include "platform/com/class_factory.h"
#include "platform/com/module_lock.h"
#include "platform/com/server_exports.h"
#include "pw5150_scanner.h"
#include "registration.h"

using namespace pw;
using namespace pw::com;

// Not carried over from the Windows module, for want of anything here that
// would use it: a manifest (no execution levels), the switch to the system's
// thread locale around registration (registry names and values are compared
// and stored the same in every locale here) and refusing to load when the
// module object failed to initialise (it has nothing to initialise that can
// fail). No type-library file is built either: nothing on this system reads
// one, so registration writes the type library's keys naming the module.

namespace {

const ClassEntry kClasses[] = {
    {qppw5150::kClsidScanner_PW5150, &MakeAggregatableClassFactory<qppw5150::CPW5150_Scanner>},
};

bool EqualsUserIgnoringCase(const char16_t* text) {
  if (text == nullptr) return false;
  const std::u16string_view view(text);
  if (view.size() != 4) return false;
  for (std::size_t i = 0; i < 4; ++i) {
    char16_t c = view[i];
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    if (c != u"user"[i]) return false;
  }
  return true;
}

}  // namespace

PW_EXPORT HRESULT PW_STDCALL DllGetClassObject(const CLSID& clsid, const IID& iid, void** object) {
  return GetClassObjectFromTable(kClasses, clsid, iid, object);
}

PW_EXPORT HRESULT PW_STDCALL DllCanUnloadNow() { return CanUnloadModule(); }

PW_EXPORT HRESULT PW_STDCALL DllRegisterServer() { return qppw5150::RegisterModule(); }

PW_EXPORT HRESULT PW_STDCALL DllUnregisterServer() { return qppw5150::UnregisterModule(); }

PW_EXPORT HRESULT PW_STDCALL DllInstall(std::int32_t install, const char16_t* command_line) {
  if (EqualsUserIgnoringCase(command_line)) qppw5150::SetPerUser();
  if (install == 0) return qppw5150::UnregisterModule();
  const HRESULT hr = qppw5150::RegisterModule();
  // A failed registration takes back what it wrote.
  if (hr != S_OK) qppw5150::UnregisterModule();
  return hr;
}
