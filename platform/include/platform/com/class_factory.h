// ClassFactory and the class table that an in-process server's DllGetClassObject answers from.
#pragma once

#include <span>

#include "platform/com/com_error.h"
#include "platform/com/guid.h"
#include "platform/com/module_lock.h"
#include "platform/com/object.h"
#include "platform/layer_namespaces.h"

namespace pw::platform::com {

// What every class object shares: LockServer holds the module lock.
class ClassObjectBase : public ComObject<IClassFactory> {
 public:
  HRESULT LockServer(bool lock) override {
    if (lock) {
      ModuleLock();
    } else {
      ModuleUnlock();
    }
    return S_OK;
  }
};

// The class object of T: CreateInstance makes a T and queries it for the asked
// interface; aggregation is refused (CLASS_E_NOAGGREGATION).
template <typename T>
class ClassFactory final : public ClassObjectBase {
 public:
  HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    if (outer != nullptr) return CLASS_E_NOAGGREGATION;
    return CatchAtBoundary([&] { return MakeObject<T>()->QueryInterface(iid, object); });
  }
};

// One creatable class of a server.
struct ClassEntry {
  CLSID clsid;
  ComPtr<IClassFactory> (*make_factory)();
};

template <typename T>
ComPtr<IClassFactory> MakeClassFactory() {
  return ComPtr<IClassFactory>(MakeObject<ClassFactory<T>>().Get());
}

// DllGetClassObject over a table: the factory of the matching class queried for
// `iid`; CLASS_E_CLASSNOTAVAILABLE for a class not in the table.
HRESULT GetClassObjectFromTable(std::span<const ClassEntry> classes, REFCLSID clsid, REFIID iid,
                                void** object) noexcept;

}  // namespace pw::platform::com
