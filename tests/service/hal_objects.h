// In-process HAL objects as the copy's clients make and drive them, each on a bus connection of its own.
#pragma once

#include <cstdint>

#include "hal/kelhal.h"
#include "platform/com/com_ptr.h"
#include "platform/com/hresult.h"

namespace pw::testing {

// An in-process HAL object, created by its class.
com::ComPtr<hal::IKELHAL> NewObject();

// A control code without buffers; code 14 names the copy's coclass, and the
// in-process HAL sends the process id (code 35) itself before it forwards it.
com::HRESULT Send(hal::IKELHAL& object, std::uint32_t code);
com::HRESULT Connect(hal::IKELHAL& object);
// Locks for this process, waiting up to a second for the scanner.
com::HRESULT Lock(hal::IKELHAL& object);
com::HRESULT Unlock(hal::IKELHAL& object);

}  // namespace pw::testing
