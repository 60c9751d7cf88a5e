// The inside of a thread's message queue: posted work and the word its owner sleeps on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/sync/thread_message.h"

namespace pw::platform::sync {

// One per thread in the whole process: it lives in the shared platform-state
// library (libpw5150platform.so), so every module that posts to or waits on a
// thread meets the same queue.
class MessageQueueState {
 public:
  // Any thread. False once the owner has ended.
  bool Post(std::function<void()> work);
  // PostThreadMessage of a message (beside the posted work) and PostQuitMessage.
  bool PostMessage(const ThreadMessage& message);
  void PostQuit(std::int32_t exit_code);

  // The owner only.
  bool HasWork();
  // Records that the owner is about to sleep on `word` (whose value it read
  // before it looked at the queue) unless work already waits: false then. A post
  // bumps the recorded word, so the owner's sleep ends at once.
  bool PrepareSleep(std::uint32_t* word);
  void EndSleep();
  // Runs the posted work; messages have no window to go to and are dropped (a
  // pending quit stays for PeekMessage, but wakes no further wait).
  std::size_t Dispatch();
  // PeekMessage: the oldest message, then a pending quit; runs no work.
  bool Peek(ThreadMessage* message, bool remove);
  void End();
  // A word of the queue's own, for sleeps that have no object word to use.
  std::uint32_t* own_word() { return &own_word_; }

 private:
  std::mutex mutex_;
  std::deque<std::function<void()>> work_;
  std::deque<ThreadMessage> messages_;
  bool quit_pending_ = false;
  bool quit_announced_ = false;  // a wait already woke for the pending quit
  std::int32_t quit_code_ = 0;
  std::uint32_t* sleeping_on_ = nullptr;
  bool ended_ = false;
  alignas(4) std::uint32_t own_word_ = 0;
};

// The calling thread's queue, made on first use and ended with the thread.
std::shared_ptr<MessageQueueState> CurrentQueue();

}  // namespace pw::platform::sync
