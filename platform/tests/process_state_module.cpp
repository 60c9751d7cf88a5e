// A second module for the process-wide state test: it waits, sets errors and activates classes through its own link to the platform.
#include <cstdint>

#include "platform/com/activation.h"
#include "platform/com/module_lock.h"
#include "platform/export.h"
#include "platform/sync/last_error.h"
#include "platform/sync/message_queue.h"

namespace psync = pw::platform::sync;

// A pumping wait as the low-level driver's lock wait makes it.
PW_EXPORT std::uint32_t PwStateTestPumpingWait(const psync::Waitable* object, std::uint32_t milliseconds) {
  return psync::WaitDispatchingMessages(*object, milliseconds);
}

PW_EXPORT void PwStateTestSetLastError(std::uint32_t error) { psync::SetLastError(error); }

PW_EXPORT pw::com::HRESULT PwStateTestGetClassObject(const pw::com::CLSID* clsid, std::uint32_t context,
                                                     void** object) {
  return pw::com::CoGetClassObject(*clsid, context, nullptr, pw::com::IUnknown::kIid, object);
}

// This module's own lock count, which must not be the program's.
PW_EXPORT long PwStateTestModuleLocks() { return pw::com::ModuleLockCount(); }
