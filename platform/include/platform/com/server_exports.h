// The entry points an in-process server exports, and their types as the activation binds them.
#pragma once

#include "platform/com/guid.h"
#include "platform/com/hresult.h"
#include "platform/export.h"
#include "platform/layer_namespaces.h"

namespace pw::platform::com {

using DllGetClassObjectFunction = HRESULT(PW_STDCALL*)(REFCLSID clsid, REFIID iid, void** object);
using DllCanUnloadNowFunction = HRESULT(PW_STDCALL*)();
using DllRegisterServerFunction = HRESULT(PW_STDCALL*)();

inline constexpr const char* kDllGetClassObjectName = "DllGetClassObject";
inline constexpr const char* kDllCanUnloadNowName = "DllCanUnloadNow";
inline constexpr const char* kDllRegisterServerName = "DllRegisterServer";
inline constexpr const char* kDllUnregisterServerName = "DllUnregisterServer";

}  // namespace pw::platform::com

// A server defines these (with PW_STDCALL, as declared) to be found by name.
PW_EXPORT pw::com::HRESULT PW_STDCALL DllGetClassObject(const pw::com::CLSID& clsid,
                                                        const pw::com::IID& iid, void** object);
PW_EXPORT pw::com::HRESULT PW_STDCALL DllCanUnloadNow();
PW_EXPORT pw::com::HRESULT PW_STDCALL DllRegisterServer();
PW_EXPORT pw::com::HRESULT PW_STDCALL DllUnregisterServer();
