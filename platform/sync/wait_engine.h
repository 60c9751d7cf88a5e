// The one wait loop behind every wait of this layer.
#pragma once

#include <cstdint>
#include <span>

#include "platform/sync/waitable.h"

namespace pw::platform::sync {

class MessageQueueState;

// Waits for the objects (all or any) up to `milliseconds`; with a queue, also
// returns WAIT_OBJECT_0 + objects.size() when work waits in it. Sets LastError().
std::uint32_t WaitForObjects(std::span<const Waitable* const> objects, bool wait_all,
                             std::uint32_t milliseconds, MessageQueueState* queue);

}  // namespace pw::platform::sync
