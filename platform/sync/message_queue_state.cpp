// Posted work of one thread and the wake-up of its owner.
#include "message_queue_state.h"

#include <atomic>
#include <utility>

#include "futex.h"

namespace pw::platform::sync {

// The ended_ check runs under the mutex, so no work is accepted after End has swapped the queue
// out.
bool MessageQueueState::Post(std::function<void()> work) {
  std::lock_guard<std::mutex> guard(mutex_);
  if (ended_) return false;
  work_.push_back(std::move(work));
  // The word stays mapped while it is recorded: the owner clears it under this
  // mutex before its wait returns.
  if (sleeping_on_ != nullptr) FutexBumpAndWake(sleeping_on_);
  return true;
}

bool MessageQueueState::PostMessage(const ThreadMessage& message) {
  std::lock_guard<std::mutex> guard(mutex_);
  if (ended_) return false;
  messages_.push_back(message);
  // Messages wake the owner just as work does, although Dispatch only discards them.
  if (sleeping_on_ != nullptr) FutexBumpAndWake(sleeping_on_);
  return true;
}

// A new quit replaces any earlier exit code and is not yet announced. The next wait wakes for it
// even if an earlier quit was already announced.
void MessageQueueState::PostQuit(std::int32_t exit_code) {
  std::lock_guard<std::mutex> guard(mutex_);
  quit_pending_ = true;
  quit_announced_ = false;
  quit_code_ = exit_code;
  if (sleeping_on_ != nullptr) FutexBumpAndWake(sleeping_on_);
}

bool MessageQueueState::HasWork() {
  std::lock_guard<std::mutex> guard(mutex_);
  // A quit counts as work only until a Dispatch announces it. Messages count until they are
  // dropped or peeked away.
  return !work_.empty() || !messages_.empty() || (quit_pending_ && !quit_announced_);
}

bool MessageQueueState::PrepareSleep(std::uint32_t* word) {
  std::lock_guard<std::mutex> guard(mutex_);
  // This is the same test as HasWork, made under the lock that records the word. A post either
  // lands before it and is seen here, or lands after it and bumps the recorded word, so no wake-up
  // is lost.
  if (!work_.empty() || !messages_.empty() || (quit_pending_ && !quit_announced_)) return false;
  sleeping_on_ = word;
  return true;
}

void MessageQueueState::EndSleep() {
  std::lock_guard<std::mutex> guard(mutex_);
  // Cleared under the mutex, so a poster never bumps a word the owner has stopped sleeping on.
  sleeping_on_ = nullptr;
}

std::size_t MessageQueueState::Dispatch() {
  std::size_t ran = 0;
  {
    std::lock_guard<std::mutex> guard(mutex_);
    // Messages are dropped and the pending quit is marked announced first, so later waits stop
    // waking for them. Peek still returns the quit.
    messages_.clear();
    quit_announced_ = quit_pending_;
  }
  // The lock is taken for each item and released while the item runs. Work may therefore post more
  // work without deadlock, and that work runs in this same call.
  for (;;) {
    std::function<void()> work;
    {
      std::lock_guard<std::mutex> guard(mutex_);
      if (work_.empty()) return ran;
      work = std::move(work_.front());
      work_.pop_front();
    }
    work();
    ++ran;
  }
}

bool MessageQueueState::Peek(ThreadMessage* message, bool remove) {
  std::lock_guard<std::mutex> guard(mutex_);
  if (!messages_.empty()) {
    *message = messages_.front();
    if (remove) messages_.pop_front();
    return true;
  }
  // Messages come out in posting order, ahead of any pending quit.
  if (!quit_pending_) return false;
  *message = ThreadMessage{kWmQuit, static_cast<std::uintptr_t>(static_cast<std::uint32_t>(quit_code_)), 0};
  // Removing the quit clears both flags, so it is neither pending nor announced any more.
  if (remove) quit_pending_ = quit_announced_ = false;
  return true;
}

void MessageQueueState::End() {
  std::deque<std::function<void()>> dropped;
  {
    std::lock_guard<std::mutex> guard(mutex_);
    ended_ = true;
    dropped.swap(work_);
  }
  // Work is destroyed outside the lock: its captures may post again.
}

namespace {

// A thread_local owner: its destructor at thread exit ends the queue. Posts fail from then on,
// even from threads that still hold the state.
struct QueueOwner {
  std::shared_ptr<MessageQueueState> state = std::make_shared<MessageQueueState>();
  ~QueueOwner() { state->End(); }
};

}  // namespace

std::shared_ptr<MessageQueueState> CurrentQueue() {
  thread_local QueueOwner owner;
  // Callers get a shared copy, so the state outlives the thread for as long as they hold it.
  return owner.state;
}

}  // namespace pw::platform::sync
