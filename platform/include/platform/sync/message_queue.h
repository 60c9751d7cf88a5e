// A per-thread queue of posted work and the waits that keep it running.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>

#include "platform/sync/waitable.h"

namespace pw::platform::sync {

class MessageQueueState;  // internal
struct ThreadMessage;      // thread_message.h

// Linux threads have no message queue; this stands in for the one a Windows
// thread gets: other threads post work (a callable) to a thread, and that thread
// runs it while it waits with the functions below (or DispatchThreadMessages).
// Work runs on the owning thread, in the order posted.
class ThreadMessageQueue {
 public:
  // The calling thread's queue (made on first use); copies may go to any thread.
  static ThreadMessageQueue Current();

  // PostThreadMessage: false when the owning thread has ended (the work is dropped).
  bool Post(std::function<void()> work) const;
  // PostThreadMessage of a message (thread_message.h).
  bool PostMessage(const ThreadMessage& message) const;

 private:
  explicit ThreadMessageQueue(std::shared_ptr<MessageQueueState> state) : state_(std::move(state)) {}
  std::shared_ptr<MessageQueueState> state_;
};

// MsgWaitForMultipleObjects: as WaitForMultipleObjects, and also returns
// WAIT_OBJECT_0 + objects.size() as soon as work waits in the calling thread's
// queue (it does not run it). Objects may be empty.
std::uint32_t MsgWaitForMultipleObjects(std::span<const Waitable* const> objects, bool wait_all,
                                        std::uint32_t milliseconds);

// Runs the work that waits in the calling thread's queue, including work that the
// work itself posts; returns how many items ran.
std::size_t DispatchThreadMessages();

// The pumping wait: waits for the objects and runs posted work whenever it comes,
// until the objects are signalled (WAIT_OBJECT_0 + i) or the time, counted from the
// call, runs out (WAIT_TIMEOUT). Work that is still queued when the objects become
// signalled stays queued.
std::uint32_t WaitDispatchingMessages(std::span<const Waitable* const> objects, bool wait_all,
                                      std::uint32_t milliseconds);
std::uint32_t WaitDispatchingMessages(const Waitable& object, std::uint32_t milliseconds);

}  // namespace pw::platform::sync
