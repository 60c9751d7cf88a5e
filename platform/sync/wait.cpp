// Waits on one handle or several.
#include "platform/sync/wait.h"

#include "wait_engine.h"

namespace pw::platform::sync {

// The single object is wrapped in a one-element list and waited on as "any", so the result is
// WAIT_OBJECT_0, WAIT_TIMEOUT or WAIT_FAILED, with LastError set by the wait loop.
std::uint32_t WaitForSingleObject(const Waitable& object, std::uint32_t milliseconds) {
  const Waitable* one[] = {&object};
  return WaitForObjects(one, false, milliseconds, nullptr);
}

std::uint32_t WaitForMultipleObjects(std::span<const Waitable* const> objects, bool wait_all,
                                     std::uint32_t milliseconds) {
  // No message queue is passed, so only the objects or the timeout can end this wait.
  return WaitForObjects(objects, wait_all, milliseconds, nullptr);
}

// Waiting on any Waitable is a single-object wait on itself.
std::uint32_t Waitable::Wait(std::uint32_t milliseconds) const { return WaitForSingleObject(*this, milliseconds); }

}  // namespace pw::platform::sync
