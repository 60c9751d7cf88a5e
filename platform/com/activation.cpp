// CoGetClassObject and CoCreateInstance: registered class objects, in-process servers, local servers.
#include "platform/com/activation.h"

#include <mutex>
#include <utility>

#include "class_object_table.h"
#include "inproc_servers.h"
#include "platform/com/com_ptr.h"

namespace pw::platform::com {

namespace {

// A context that has none of these bits set is rejected before any lookup is made.
constexpr DWORD kKnownContexts = CLSCTX_ALL;

// The one local-server activator, installed by SetLocalServerActivator and read by
// ActivateLocalServer; the mutex guards only the activator member.
struct LocalServerBridge {
  std::mutex mutex;
  LocalServerActivator activator;
};

// As a function-local static, the bridge is built on first use. That makes it usable from other
// statics whatever their initialization order.
LocalServerBridge& Bridge() {
  static LocalServerBridge bridge;
  return bridge;
}

// The activator is copied under the lock and then called after the lock is released. A long or
// reentrant activation therefore never holds the mutex, and a concurrent SetLocalServerActivator
// does not affect a call already under way. With no activator set, the class counts as not
// registered.
HRESULT ActivateLocalServer(REFCLSID clsid, REFIID iid, void** object) {
  LocalServerActivator activator;
  {
    std::lock_guard lock(Bridge().mutex);
    activator = Bridge().activator;
  }
  if (!activator) return REGDB_E_CLASSNOTREG;
  const HRESULT hr = activator(clsid, iid, object);
  if (FAILED(hr)) *object = nullptr;
  return hr;
}

}  // namespace

HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, void* /*server_info*/, REFIID iid,
                         void** object) {
  // The out pointer is cleared before any other check, so every failure past this point leaves it
  // null.
  if (object == nullptr) return E_INVALIDARG;
  *object = nullptr;
  if ((context & kKnownContexts) == 0) return E_INVALIDARG;

  // Class objects registered by this process take precedence over any server, whatever the context
  // bits say beyond the match that Find makes.
  if (ComPtr<IUnknown> registered = ClassObjectTable::Instance().Find(clsid, context)) {
    return registered->QueryInterface(iid, object);
  }
  // This starting value covers a context that asks for neither server kind. For example,
  // CLSCTX_INPROC_HANDLER alone with no registered object ends as REGDB_E_CLASSNOTREG.
  HRESULT hr = REGDB_E_CLASSNOTREG;
  if ((context & CLSCTX_INPROC_SERVER) != 0) {
    hr = InprocServers::Instance().GetClassObject(clsid, iid, object);
    // Only a class with no in-process server goes on to a local one; a server
    // that is registered but broken is reported as it is.
    if (hr != REGDB_E_CLASSNOTREG) return hr;
  }
  if ((context & CLSCTX_LOCAL_SERVER) != 0) hr = ActivateLocalServer(clsid, iid, object);
  return hr;
}

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid,
                         void** object) {
  // The factory is fetched through CoGetClassObject with the same context, so the same order
  // applies: registered object, then in-process server, then local server.
  if (object == nullptr) return E_INVALIDARG;
  *object = nullptr;
  // An aggregate's inner object can only be asked for its IUnknown.
  if (outer != nullptr && iid != IUnknown::kIid) return CLASS_E_NOAGGREGATION;
  ComPtr<IClassFactory> factory;
  HRESULT hr = CoGetClassObject(clsid, context, nullptr, IClassFactory::kIid, factory.PutVoid());
  if (FAILED(hr)) return hr;
  hr = factory->CreateInstance(outer, iid, object);
  // The out pointer is cleared again on failure, because a factory may have written into it before
  // failing. The factory reference is released when the ComPtr leaves scope.
  if (FAILED(hr)) *object = nullptr;
  return hr;
}

HRESULT CoRegisterClassObject(REFCLSID clsid, IUnknown* factory, DWORD context, DWORD flags,
                              DWORD* cookie) {
  return ClassObjectTable::Instance().Register(clsid, factory, context, flags, cookie);
}

HRESULT CoRevokeClassObject(DWORD cookie) { return ClassObjectTable::Instance().Revoke(cookie); }

HRESULT CoResumeClassObjects() { return ClassObjectTable::Instance().Resume(); }

void CoFreeUnusedLibraries() { InprocServers::Instance().FreeUnused(); }

void SetLocalServerActivator(LocalServerActivator activator) {
  std::lock_guard lock(Bridge().mutex);
  Bridge().activator = std::move(activator);
}

}  // namespace pw::platform::com
