// Ctrl-C and SIGTERM during a scan: the job is ended, the page in the making removed, and the user told what was kept.
#include "scan_interrupt.h"

#include <pthread.h>
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "run_leftovers.h"

namespace pw::scan {

namespace {

sigset_t StopSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  return set;
}

// SIGUSR2 only wakes the watcher when the run finished without a signal.
sigset_t WatchedSignals() {
  sigset_t set = StopSignals();
  sigaddset(&set, SIGUSR2);
  return set;
}

}  // namespace

void HoldStopSignals() {
  const sigset_t set = StopSignals();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

ScanInterrupt::ScanInterrupt(std::chrono::milliseconds grace) : grace_(grace) {
  const sigset_t set = WatchedSignals();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  thread_ = std::thread([this] { Watch(); });
}

ScanInterrupt::~ScanInterrupt() {
  Finished();
  if (signal_.load() == 0) pthread_kill(thread_.native_handle(), SIGUSR2);
  thread_.join();
}

void ScanInterrupt::Finished() {
  const std::lock_guard lock(end_);
  finished_ = true;
}

bool ScanInterrupt::IsFinished() {
  const std::lock_guard lock(end_);
  return finished_;
}

void ScanInterrupt::Watch() {
  const sigset_t set = WatchedSignals();
  int caught = 0;
  do {
    if (sigwait(&set, &caught) != 0) return;
    // The run ended without a signal and asks this thread to end.
    if (caught == SIGUSR2) return;
  } while (caught != SIGINT && caught != SIGTERM);
  signal_ = caught;
  // A step that does not return (a read the scanner holds, a wait for the
  // lock) keeps the run from stopping on its own; a second signal says the
  // user will not wait either.
  const sigset_t stop = StopSignals();
  const timespec step{0, 50'000'000};
  for (const auto deadline = std::chrono::steady_clock::now() + grace_;
       std::chrono::steady_clock::now() < deadline;) {
    if (IsFinished()) return;
    if (sigtimedwait(&stop, nullptr, &step) > 0) break;
  }
  const std::lock_guard lock(end_);
  if (finished_) return;
  std::fflush(stdout);
  std::_Exit(ReportInterrupted(caught));
}

int ReportInterrupted(int signal) {
  RunLeftovers& leftovers = RunLeftovers::Process();
  const std::uint32_t pages = leftovers.EndRun();
  std::fflush(stdout);
  std::fprintf(stderr, "\npw5150-scan: interrupted: the scan was ended; %s\n", leftovers.KeptPages(pages).c_str());
  return 128 + signal;
}

}  // namespace pw::scan
