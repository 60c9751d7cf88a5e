// Thread messages: the message form of the thread queue beside its posted work, and the quit message.
#pragma once

#include <cstdint>

#include "platform/sync/message_queue.h"

namespace pw::platform::sync {

// A thread message (MSG without a window: no window classes exist here).
struct ThreadMessage {
  std::uint32_t message = 0;
  std::uintptr_t wParam = 0;
  std::intptr_t lParam = 0;
};

inline constexpr std::uint32_t kWmNull = 0x0000;
inline constexpr std::uint32_t kWmQuit = 0x0012;
inline constexpr std::uint32_t kWmUser = 0x0400;

inline constexpr std::uint32_t kPmNoRemove = 0;
inline constexpr std::uint32_t kPmRemove = 1;

// PostThreadMessage: false when the owning thread has ended.
bool PostThreadMessage(const ThreadMessageQueue& queue, const ThreadMessage& message);

// PostQuitMessage: the calling thread's queue answers WM_QUIT (wParam the exit
// code) once no other message waits; the waits of message_queue.h wake for it once.
void PostQuitMessage(std::int32_t exit_code);

// PeekMessage on the calling thread's queue (any window, whole range): takes
// (kPmRemove) or copies the oldest message; never runs posted work.
bool PeekMessage(ThreadMessage* message, std::uint32_t remove);

// TranslateMessage and DispatchMessage: a thread message has no window
// procedure, so both do nothing and answer 0.
std::intptr_t TranslateMessage(const ThreadMessage& message);
std::intptr_t DispatchMessage(const ThreadMessage& message);

}  // namespace pw::platform::sync
