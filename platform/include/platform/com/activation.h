// COM start-up per thread and activation of classes by identifier: in process through
// the registry's InprocServer32, or through class objects the process registered.
#pragma once

#include <functional>

#include "platform/com/guid.h"
#include "platform/com/hresult.h"
#include "platform/com/types.h"
#include "platform/com/unknown.h"
#include "platform/layer_namespaces.h"

namespace pw::platform::com {

enum CLSCTX : DWORD {
  CLSCTX_INPROC_SERVER = 0x1,
  CLSCTX_INPROC_HANDLER = 0x2,
  CLSCTX_LOCAL_SERVER = 0x4,
  CLSCTX_REMOTE_SERVER = 0x10,
  CLSCTX_SERVER = 0x15,
  CLSCTX_ALL = 0x17,
};

enum COINIT : DWORD {
  COINIT_MULTITHREADED = 0x0,
  COINIT_APARTMENTTHREADED = 0x2,
  COINIT_DISABLE_OLE1DDE = 0x4,
  COINIT_SPEED_OVER_MEMORY = 0x8,
};

enum REGCLS : DWORD {
  REGCLS_SINGLEUSE = 0,
  REGCLS_MULTIPLEUSE = 1,
  REGCLS_MULTI_SEPARATE = 2,
  REGCLS_SUSPENDED = 4,
};

// Per-thread start-up: S_OK for the first call on a thread, S_FALSE for each
// further one with the same model, RPC_E_CHANGED_MODE when the model differs
// (that call is not counted). E_INVALIDARG for a non-null `reserved`.
HRESULT CoInitializeEx(void* reserved, DWORD coinit);
HRESULT CoInitialize(void* reserved);
// Undoes one successful CoInitializeEx of the calling thread; extra calls do nothing.
void CoUninitialize();
// Whether the calling thread has COM started (for callers that check it; the
// activation functions below do not insist on it).
bool IsComInitialized();

// Creates an object of `clsid` answering `iid`, through CoGetClassObject and the
// class object's CreateInstance. *object is null on failure.
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid,
                         void** object);

// The class object of `clsid`, looked for in this order, as `context` allows:
//  1. class objects registered in this process with CoRegisterClassObject;
//  2. CLSCTX_INPROC_SERVER: HKCR\CLSID\{clsid}\InprocServer32, whose default value
//     must be an absolute path to a shared library; the library is loaded (and kept
//     loaded until CoFreeUnusedLibraries finds DllCanUnloadNow answering S_OK) and
//     its DllGetClassObject export is asked;
//  3. CLSCTX_LOCAL_SERVER: the local-server activator, when one is installed.
// REGDB_E_CLASSNOTREG when no way finds the class (also for a missing or relative
// InprocServer32 path: nothing is loaded from the current or a searched folder),
// CO_E_DLLNOTFOUND when the library will not load, CO_E_ERRORINDLL when it lacks
// DllGetClassObject, E_INVALIDARG for a context without a server kind.
HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, void* server_info, REFIID iid,
                         void** object);

// Makes `factory` (an IClassFactory) the class object of `clsid` for this process's
// activations in the given contexts; the seam through which a local server offers
// its classes. *cookie identifies the registration for CoRevokeClassObject.
// Like the loaded-library cache and the local-server activator, the table is one
// per process: activations made from any module of the process see it.
// REGCLS_SUSPENDED registrations are invisible until CoResumeClassObjects.
HRESULT CoRegisterClassObject(REFCLSID clsid, IUnknown* factory, DWORD context, DWORD flags,
                              DWORD* cookie);
HRESULT CoRevokeClassObject(DWORD cookie);
HRESULT CoResumeClassObjects();

// Unloads the in-process server libraries whose DllCanUnloadNow answers S_OK.
void CoFreeUnusedLibraries();

// Cross-process activation (the HAL service's coclasses): the process's bridge
// to local servers installs it. It hands out the class object of `clsid` (a
// stand-in IClassFactory whose objects forward to the server) queried for `iid`.
// Without one, local-server activation of a class that this process has not
// registered answers REGDB_E_CLASSNOTREG. An empty function uninstalls it.
using LocalServerActivator = std::function<HRESULT(REFCLSID clsid, REFIID iid, void** object)>;
void SetLocalServerActivator(LocalServerActivator activator);

}  // namespace pw::platform::com
