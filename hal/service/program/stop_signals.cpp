// Turning SIGTERM and SIGINT into the service's stop control.
#include "stop_signals.h"

#include <pthread.h>
#include <signal.h>

namespace pw::hal::service {

namespace {

sigset_t StopSet() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGUSR2);  // our own wake-up at the end
  return set;
}

}  // namespace

void BlockStopSignals() {
  const sigset_t set = StopSet();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

StopSignals::StopSignals(std::function<void()> stop) {
  BlockStopSignals();
  const sigset_t set = StopSet();
  thread_ = std::thread([set, stop = std::move(stop)] {
    int signal = 0;
    if (sigwait(&set, &signal) == 0 && signal != SIGUSR2) stop();
  });
}

StopSignals::~StopSignals() {
  pthread_kill(thread_.native_handle(), SIGUSR2);
  thread_.join();
}

}  // namespace pw::hal::service
