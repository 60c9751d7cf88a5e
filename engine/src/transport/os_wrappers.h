// The thin operating-system wrappers that the scan job and its threads use.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace pw::engine::os {

// A started thread; Wait joins it (no time-out). A thread ends by returning from
// its function (ExitThread with code 0 is returning).
class ThreadHandle {
 public:
  ThreadHandle() = default;
  ~ThreadHandle();  // joins a thread that was not waited for
  ThreadHandle(ThreadHandle&&) noexcept = default;
  ThreadHandle& operator=(ThreadHandle&&) noexcept;

  // Starts `body` at once; false when the thread could not be made.
  bool Start(std::function<void()> body);
  bool IsValid() const { return thread_.joinable(); }
  void Wait();
  // Close and clear: true when there was a thread to close (it is joined).
  bool CloseAndClear();

 private:
  std::thread thread_;
};

// A critical section: recursive for its owning thread, as Windows' is.
class CriticalSection {
 public:
  void Enter() { mutex_.lock(); }
  void Leave() { mutex_.unlock(); }
  std::recursive_mutex& native() { return mutex_; }

 private:
  std::recursive_mutex mutex_;
};

// An auto-reset event, not signalled at creation.
class AutoEvent {
 public:
  void Set();
  // Waits without time-out and consumes the signal.
  void Wait();
  // Waits up to `ms`; true when signalled (and consumed).
  bool WaitFor(std::uint32_t ms);

 private:
  friend bool ReleaseAndWait(class Mutex& mutex, AutoEvent& event);
  std::mutex mutex_;
  std::condition_variable cv_;
  bool signalled_ = false;
};

// A mutex not owned at creation; Wait takes it without time-out.
class Mutex {
 public:
  void Wait();
  void Release();

 private:
  friend bool ReleaseAndWait(Mutex& mutex, AutoEvent& event);
  std::mutex mutex_;
};

// Releases `mutex`, waits for `event` without time-out and, when that wait
// succeeded, takes `mutex` again (always true here).
bool ReleaseAndWait(Mutex& mutex, AutoEvent& event);

}  // namespace pw::engine::os
