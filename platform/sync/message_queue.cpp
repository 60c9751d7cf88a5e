// Posting work to a thread and the waits that run it.
#include "platform/sync/message_queue.h"

#include <chrono>

#include "message_queue_state.h"
#include "platform/sync/last_error.h"
#include "platform/win_error.h"
#include "wait_engine.h"

namespace pw::platform::sync {

ThreadMessageQueue ThreadMessageQueue::Current() { return ThreadMessageQueue(CurrentQueue()); }

bool ThreadMessageQueue::Post(std::function<void()> work) const {
  // An empty std::function is refused, so Dispatch never calls an empty target. A handle without a
  // queue posts nothing.
  if (state_ == nullptr || !work) return false;
  return state_->Post(std::move(work));
}

bool ThreadMessageQueue::PostMessage(const ThreadMessage& message) const {
  if (state_ == nullptr) return false;
  return state_->PostMessage(message);
}

std::uint32_t MsgWaitForMultipleObjects(std::span<const Waitable* const> objects, bool wait_all,
                                        std::uint32_t milliseconds) {
  // Passing the thread's queue makes posted work one more wake-up reason. WaitDispatchingMessages
  // reads that reason as WAIT_OBJECT_0 + objects.size().
  return WaitForObjects(objects, wait_all, milliseconds, CurrentQueue().get());
}

// Runs this thread's posted work and drops its pending messages. Returns how many work items ran.
std::size_t DispatchThreadMessages() { return CurrentQueue()->Dispatch(); }

std::uint32_t WaitDispatchingMessages(std::span<const Waitable* const> objects, bool wait_all,
                                      std::uint32_t milliseconds) {
  using Clock = std::chrono::steady_clock;
  // The queue is held for the whole loop so that it stays alive across dispatches.
  const auto queue = CurrentQueue();
  const bool infinite = milliseconds == win::INFINITE;
  // With INFINITE the deadline is built but never read.
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(infinite ? 0 : milliseconds);
  std::uint32_t left = milliseconds;
  for (;;) {
    const std::uint32_t result = WaitForObjects(objects, wait_all, left, queue.get());
    // Any result other than the queue's slot is returned unchanged: an object, a timeout or a
    // failure. For example, with two objects, 0 and 1 are the objects and 2 means work arrived.
    if (result != win::WAIT_OBJECT_0 + objects.size()) return result;
    // Work runs here, on the waiting thread, between waits.
    queue->Dispatch();
    if (infinite) continue;
    const auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    // For example, a 100 ms wait whose work keeps arriving ends here once the 100 ms have passed,
    // instead of looping on.
    if (remaining.count() <= 0) {
      // Work that keeps coming never stretches the wait: one last look without the queue.
      if (objects.empty()) {
        // With no objects there is nothing left to look at, so the wait is a timeout.
        SetLastError(win::ERROR_SUCCESS);
        return win::WAIT_TIMEOUT;
      }
      // A null queue with zero time gives a single check of the objects, so pending work no longer
      // decides the result.
      return WaitForObjects(objects, wait_all, 0, nullptr);
    }
    // The next wait gets only the time that remains. For example, 100 ms asked and 30 ms spent
    // leaves 70 ms.
    left = static_cast<std::uint32_t>(remaining.count());
  }
}

std::uint32_t WaitDispatchingMessages(const Waitable& object, std::uint32_t milliseconds) {
  const Waitable* one[] = {&object};
  // A single object is passed as a one-element span with wait_all false.
  return WaitDispatchingMessages(one, false, milliseconds);
}

}  // namespace pw::platform::sync
