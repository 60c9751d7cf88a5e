// The background lock, flags and event: always there, whether or not InitializeDriver ran.
#include "background/background_signal.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "background/background_raster.h"
#include "debug_log/debug_log.h"

namespace pw::engine {

namespace {

// ready stays set until ClearBackgroundFlags. waiter marks a thread blocked in
// WaitBackgroundReady, and all three fields change only under lock.
struct BackgroundSignal {
  std::mutex lock;
  std::condition_variable event_cv;
  bool ready = false;
  bool waiter = false;
  bool event = false;  // auto-reset: the woken waiter clears it
};

BackgroundSignal& Signal() {
  static BackgroundSignal signal;
  return signal;
}

// Atomic, so the time-out can be changed outside the lock while a wait reads it.
std::atomic<std::uint32_t> g_wait_timeout{kBackgroundWaitMs};

}  // namespace

void ClearBackgroundFlags() {
  BackgroundSignal& s = Signal();
  std::lock_guard guard(s.lock);
  s.ready = false;
  s.waiter = false;
  s.event = false;
}

// The event is raised only when someone waits. A caller that arrives later finds ready already set
// instead.
void MarkBackgroundReady() {
  BackgroundSignal& s = Signal();
  std::lock_guard guard(s.lock);
  s.ready = true;
  if (s.waiter) {
    s.waiter = false;
    s.event = true;
    s.event_cv.notify_all();
  }
}

void SignalBackgroundFinished() { MarkBackgroundReady(); }

// If no event comes before the time-out, waiter is cleared under the lock, so a later
// MarkBackgroundReady raises no stale event for the next wait. A woken waiter consumes the event.
bool WaitBackgroundReady(std::uint32_t timeout_ms) {
  BackgroundSignal& s = Signal();
  std::unique_lock guard(s.lock);
  if (s.ready) return true;
  LogMessage(1, "wait Background");
  s.waiter = true;
  const bool woken = s.event_cv.wait_for(guard, std::chrono::milliseconds(timeout_ms), [&s] { return s.event; });
  if (!woken) {
    s.waiter = false;
    return false;
  }
  s.event = false;
  return true;
}

bool BackgroundReady() {
  BackgroundSignal& s = Signal();
  std::lock_guard guard(s.lock);
  return s.ready;
}

std::uint32_t BackgroundWaitTimeout() { return g_wait_timeout.load(); }
void SetBackgroundWaitTimeout(std::uint32_t ms) { g_wait_timeout.store(ms); }

}  // namespace pw::engine
