// A wait that keeps running the work posted to the calling thread.
#pragma once

#include <cstdint>

#include "platform/sync/waitable.h"

namespace pw::support {

// Waits for the object up to `milliseconds` (0: one try, INFINITE: no limit) and
// runs the calling thread's posted work whenever it arrives. Once the time has
// run out, each further batch of work extends the wait by 50 ms. Answers
// WAIT_OBJECT_0, WAIT_TIMEOUT or WAIT_FAILED (an empty handle).
std::uint32_t WaitWithMessages(const platform::sync::Waitable& object, std::uint32_t milliseconds);

}  // namespace pw::support
