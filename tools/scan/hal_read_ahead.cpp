// One HAL Read at a time on a thread of its own.
#include "hal_read_ahead.h"

#include <utility>

namespace pw::scan {

// thread_ is the last member, so the mutex, the condition and the flags exist before Run starts
// using them.
ReadAhead::ReadAhead() : thread_([this] { Run(); }) {}

ReadAhead::~ReadAhead() {
  {
    std::unique_lock lock(mutex_);
    // Waits until no read is queued or running, then sets ending_; Run then finds no next_ and
    // returns, so join does not wait on a read.
    changed_.wait(lock, [this] { return !next_ && !reading_; });
    ending_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void ReadAhead::Start(std::function<com::HRESULT()> read) {
  {
    const std::lock_guard lock(mutex_);
    next_ = std::move(read);
    // Resetting the answer makes Wait block for this read's answer rather than return the previous
    // one.
    answer_.reset();
    in_flight_ = true;
  }
  changed_.notify_all();
}

com::HRESULT ReadAhead::Wait() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return answer_.has_value(); });
  in_flight_ = false;
  return *answer_;
}

bool ReadAhead::InFlight() {
  const std::lock_guard lock(mutex_);
  return in_flight_;
}

void ReadAhead::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return ending_ || next_; });
    if (!next_) return;
    // std::exchange leaves next_ empty, and reading_ covers the call; the lock is dropped around
    // read() so Start, Wait and InFlight do not block on it.
    const std::function<com::HRESULT()> read = std::exchange(next_, nullptr);
    reading_ = true;
    lock.unlock();
    const com::HRESULT answer = read();
    lock.lock();
    reading_ = false;
    // The answer is stored under the lock, and every waiter is woken, since Wait and the
    // destructor both wait on changed_.
    answer_ = answer;
    changed_.notify_all();
  }
}

}  // namespace pw::scan
