// The thin operating-system wrappers of the scan job: threads, events, mutexes.
#include "transport/os_wrappers.h"

#include <system_error>

namespace pw::engine::os {

// Joins, so destroying the handle of a running thread blocks until that thread returns.
ThreadHandle::~ThreadHandle() { CloseAndClear(); }

ThreadHandle& ThreadHandle::operator=(ThreadHandle&& other) noexcept {
  if (this != &other) {
    // The old thread must be joined first, because assigning onto a joinable std::thread calls
    // std::terminate.
    CloseAndClear();
    thread_ = std::move(other.thread_);
  }
  return *this;
}

bool ThreadHandle::Start(std::function<void()> body) {
  // Refuses while an earlier thread has not been joined.
  if (thread_.joinable()) return false;
  try {
    thread_ = std::thread(std::move(body));
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

void ThreadHandle::Wait() {
  if (thread_.joinable()) thread_.join();
}

bool ThreadHandle::CloseAndClear() {
  if (!thread_.joinable()) return false;
  thread_.join();
  return true;
}

void AutoEvent::Set() {
  {
    std::lock_guard lock(mutex_);
    signalled_ = true;
  }
  // Notifying one waiter is enough, because the first waiter clears the flag.
  cv_.notify_one();
}

void AutoEvent::Wait() {
  std::unique_lock lock(mutex_);
  cv_.wait(lock, [&] { return signalled_; });
  // Auto-reset: the waiter that wakes consumes the signal, so the next Wait blocks until another
  // Set.
  signalled_ = false;
}

bool AutoEvent::WaitFor(std::uint32_t ms) {
  std::unique_lock lock(mutex_);
  if (!cv_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return signalled_; })) return false;
  signalled_ = false;
  return true;
}

void Mutex::Wait() { mutex_.lock(); }
void Mutex::Release() { mutex_.unlock(); }

bool ReleaseAndWait(Mutex& mutex, AutoEvent& event) {
  // The mutex is free for the whole wait and is taken again before returning, so the caller holds
  // it on return; the result is always true.
  mutex.Release();
  event.Wait();
  mutex.Wait();
  return true;
}

}  // namespace pw::engine::os
