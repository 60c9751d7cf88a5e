// The lock count of the module (program or in-process server) this code is linked into.
#pragma once

#include "platform/com/hresult.h"
#include "platform/com/types.h"
#include "platform/layer_namespaces.h"

namespace pw::platform::com {

// Every live ComObject and every IClassFactory::LockServer(true) holds one lock.
// The count belongs to the module that links pw_platform_module (each shared library
// keeps its own copy), which is what DllCanUnloadNow must answer for.
void ModuleLock() noexcept;
void ModuleUnlock() noexcept;
LONG ModuleLockCount() noexcept;

// DllCanUnloadNow's answer: S_OK without locks, S_FALSE with.
HRESULT CanUnloadModule() noexcept;

}  // namespace pw::platform::com
