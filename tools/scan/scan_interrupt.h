// Ctrl-C and SIGTERM during a scan: the job is ended, the page in the making removed, and the user told what was kept.
#pragma once

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>

#include "page_strips.h"

namespace pw::scan {

// Blocks SIGINT and SIGTERM in the calling thread: one that comes before the
// ScanInterrupt exists waits for it, and is told as any other, in place of
// ending the process without a word. Call it before anything else runs.
void HoldStopSignals();

class ScanInterrupt {
 public:
  // Blocks SIGINT and SIGTERM in this thread and every thread started after
  // it (so made before any other), and waits for them on a thread of its own.
  // A signal asks the run to stop; a run that has not stopped within `grace`
  // (or a second signal) is ended at once: its leftovers are removed, what was
  // kept is told, and the process exits 128 + the signal.
  explicit ScanInterrupt(std::chrono::milliseconds grace);
  ~ScanInterrupt();
  ScanInterrupt(const ScanInterrupt&) = delete;
  ScanInterrupt& operator=(const ScanInterrupt&) = delete;

  // The signal that asked the run to stop; 0 while none did.
  int signal() const { return signal_.load(); }
  // The run stopped on its own: the waiting ends without forcing it. Once the
  // watcher has begun to end the run, this waits for the process to exit.
  void Finished();

 private:
  void Watch();
  bool IsFinished();

  const std::chrono::milliseconds grace_;
  std::atomic<int> signal_{0};
  std::mutex end_;  // held by whichever ends the run: the run itself or the watcher
  bool finished_ = false;
  std::thread thread_;  // last: starts once the members above exist
};

// Hands the pages on to `sink` until a signal asks the run to stop; then the
// page under way is refused, which ends the job the way any failed page does.
class StopOnSignal : public StripSink {
 public:
  StopOnSignal(const ScanInterrupt& interrupt, StripSink& sink) : interrupt_(interrupt), sink_(sink) {}

  std::string Begin(const PageStart& start) override { return Stopped() ? Refusal() : sink_.Begin(start); }
  std::string Add(const std::uint8_t* bytes, std::size_t size) override {
    return Stopped() ? Refusal() : sink_.Add(bytes, size);
  }
  std::string End() override { return Stopped() ? Refusal() : sink_.End(); }
  void Abandon() override { sink_.Abandon(); }

 private:
  bool Stopped() const { return interrupt_.signal() != 0; }
  static std::string Refusal() { return "the scan was interrupted"; }

  const ScanInterrupt& interrupt_;
  StripSink& sink_;
};

// The user's words and the exit code for a run ended by `signal`: the pages
// kept (the leftovers are removed first).
int ReportInterrupted(int signal);

}  // namespace pw::scan
