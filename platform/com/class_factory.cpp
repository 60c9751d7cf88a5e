// DllGetClassObject's lookup of a class in a server's table.
#include "platform/com/class_factory.h"

namespace pw::platform::com {

// The first entry whose clsid matches decides the result, even if its factory fails. Each call
// builds a fresh factory, and the ComPtr releases its own reference on return, so the caller holds
// the factory only through QueryInterface's reference.
HRESULT GetClassObjectFromTable(std::span<const ClassEntry> classes, REFCLSID clsid, REFIID iid,
                                void** object) noexcept {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  for (const ClassEntry& entry : classes) {
    if (entry.clsid != clsid) continue;
    return CatchAtBoundary([&] {
      ComPtr<IClassFactory> factory = entry.make_factory();
      if (!factory) return E_OUTOFMEMORY;
      return factory->QueryInterface(iid, object);
    });
  }
  return CLASS_E_CLASSNOTAVAILABLE;
}

}  // namespace pw::platform::com
