// Thread messages: posting, the quit message and peeking without running posted work.
#include "platform/sync/thread_message.h"

#include "message_queue_state.h"

namespace pw::platform::sync {

bool PostThreadMessage(const ThreadMessageQueue& queue, const ThreadMessage& message) {
  return queue.PostMessage(message);
}

void PostQuitMessage(std::int32_t exit_code) { CurrentQueue()->PostQuit(exit_code); }

bool PeekMessage(ThreadMessage* message, std::uint32_t remove) {
  if (message == nullptr) return false;
  return CurrentQueue()->Peek(message, (remove & kPmRemove) != 0);
}

std::intptr_t TranslateMessage(const ThreadMessage&) { return 0; }
std::intptr_t DispatchMessage(const ThreadMessage&) { return 0; }

}  // namespace pw::platform::sync
