// Waits on one or several kernel objects, with Windows' results.
#pragma once

#include <cstdint>
#include <span>

#include "platform/sync/waitable.h"

namespace pw::platform::sync {

// Time-outs are in milliseconds; 0 tries once, INFINITE (win_error.h) never ends.
// Results: WAIT_OBJECT_0 + i (the object, or with wait_any the lowest index of
// the objects that were signalled), WAIT_TIMEOUT, or WAIT_FAILED (LastError():
// ERROR_INVALID_HANDLE for an empty handle, ERROR_INVALID_PARAMETER for no
// objects or more than kMaximumWaitObjects, ERROR_ACCESS_DENIED when taking the
// object needs a write this process may not make).
inline constexpr std::size_t kMaximumWaitObjects = 64;

std::uint32_t WaitForSingleObject(const Waitable& object, std::uint32_t milliseconds);

// wait_all: returns WAIT_OBJECT_0 once every object was taken together; an object
// that is free is taken only when all are (a take that cannot be completed is
// given back at once).
std::uint32_t WaitForMultipleObjects(std::span<const Waitable* const> objects, bool wait_all,
                                     std::uint32_t milliseconds);

}  // namespace pw::platform::sync
