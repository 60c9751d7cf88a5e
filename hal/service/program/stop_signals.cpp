// The daemon's signals turned into the service's stop control.
#include "stop_signals.h"

#include <pthread.h>
#include <signal.h>

namespace pw::hal::service {

namespace {

// This signal is part of the waited set so that the destructor can wake sigwait.
constexpr int kWakeUp = SIGUSR2;  // our own, to end the thread

sigset_t StopSet() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGHUP);
  sigaddset(&set, kWakeUp);
  return set;
}

}  // namespace

void BlockStopSignals() {
  const sigset_t set = StopSet();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

StopSignals::StopSignals(platform::service::ControlHandler handler) {
  // Blocked here as well, so the new thread inherits the mask even when BlockStopSignals was not
  // called earlier.
  BlockStopSignals();
  const sigset_t set = StopSet();
  thread_ = std::thread([set, handler = std::move(handler)] {
    for (;;) {
      int signal = 0;
      // SIGHUP falls through this check and the one below, which leaves it ignored.
      if (sigwait(&set, &signal) != 0 || signal == kWakeUp) return;
      if (signal == SIGTERM || signal == SIGINT) handler(platform::service::kControlStop, 0, {});
    }
  });
}

StopSignals::~StopSignals() {
  // Join waits for any handler call already in progress.
  pthread_kill(thread_.native_handle(), kWakeUp);
  thread_.join();
}

}  // namespace pw::hal::service
