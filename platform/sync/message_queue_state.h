// The inside of a thread's message queue: posted work and the word its owner sleeps on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace pw::platform::sync {

class MessageQueueState {
 public:
  // Any thread. False once the owner has ended.
  bool Post(std::function<void()> work);

  // The owner only.
  bool HasWork();
  // Records that the owner is about to sleep on `word` (whose value it read
  // before it looked at the queue) unless work already waits: false then. A post
  // bumps the recorded word, so the owner's sleep ends at once.
  bool PrepareSleep(std::uint32_t* word);
  void EndSleep();
  std::size_t Dispatch();
  void End();
  // A word of the queue's own, for sleeps that have no object word to use.
  std::uint32_t* own_word() { return &own_word_; }

 private:
  std::mutex mutex_;
  std::deque<std::function<void()>> work_;
  std::uint32_t* sleeping_on_ = nullptr;
  bool ended_ = false;
  alignas(4) std::uint32_t own_word_ = 0;
};

// The calling thread's queue, made on first use and ended with the thread.
std::shared_ptr<MessageQueueState> CurrentQueue();

}  // namespace pw::platform::sync
