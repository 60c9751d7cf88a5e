// A wait that keeps running the work posted to the calling thread.
#include "support/util/wait_with_messages.h"

#include <array>
#include <chrono>

#include "platform/sync/message_queue.h"
#include "platform/win_error.h"

namespace pw::support {
namespace {

constexpr std::uint32_t kExtension = 50;

// steady_clock is not affected by changes to the wall clock, so the elapsed time is never
// negative.
std::uint64_t Ticks() {
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now().time_since_epoch())
                                        .count());
}

}  // namespace

// Loops until the object is signalled, the time runs out or the wait fails, handling the thread's
// posted work each time it wakes the wait.
std::uint32_t WaitWithMessages(const platform::sync::Waitable& object, std::uint32_t milliseconds) {
  if (!object.IsValid()) return win::WAIT_FAILED;
  const std::array<const platform::sync::Waitable*, 1> objects{&object};
  std::uint32_t remaining = milliseconds;
  std::uint64_t start = Ticks();
  while (true) {
    const std::uint32_t result = platform::sync::MsgWaitForMultipleObjects(objects, false, remaining);
    // WAIT_OBJECT_0 plus the object count (here 1) means posted work arrived; every other result
    // goes straight back to the caller.
    if (result != win::WAIT_OBJECT_0 + objects.size()) return result;
    platform::sync::DispatchThreadMessages();
    // A zero wait and INFINITE are kept as they are. Otherwise the time is measured since the last
    // batch: 200 ms with 120 elapsed leaves 80; if 90 then elapse, the 80 has run out and the wait
    // becomes 50 ms.
    if (remaining != 0 && remaining != win::INFINITE) {
      const std::uint64_t now = Ticks();
      const std::uint64_t elapsed = now - start;
      start = now;
      remaining = elapsed < remaining ? remaining - static_cast<std::uint32_t>(elapsed) : kExtension;
    }
  }
}

}  // namespace pw::support
