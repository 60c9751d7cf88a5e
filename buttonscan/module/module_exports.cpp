// The in-process server's exports: class objects by CLSID, unloading and registration.
#include "platform/com/server_exports.h"

#include "platform/com/module_lock.h"

using namespace pw::com;

// The scanner coclass joins the class objects with the command dispatcher; until
// then the server offers no class.
PW_EXPORT HRESULT PW_STDCALL DllGetClassObject(const CLSID&, const IID&, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  return CLASS_E_CLASSNOTAVAILABLE;
}

PW_EXPORT HRESULT PW_STDCALL DllCanUnloadNow() { return CanUnloadModule(); }

PW_EXPORT HRESULT PW_STDCALL DllRegisterServer() { return E_NOTIMPL; }

PW_EXPORT HRESULT PW_STDCALL DllUnregisterServer() { return E_NOTIMPL; }
