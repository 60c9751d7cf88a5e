// The I/O thread's entry: registers with the debug log, runs the job on the current scanner, keeps its blocked time.
#include <atomic>

#include "debug_log/debug_log.h"
#include "devices/engine_devices.h"
#include "threads/io_thread_body.h"
#include "threads/scan_threads.h"

namespace pw::engine {

namespace {

std::atomic<std::uint64_t> g_blocked_ns{0};

}  // namespace

void IOThread(ScanJobState& job) {
  const std::uint64_t thread_id = CurrentLogThreadId();
  RegisterLogThread(thread_id);
  g_blocked_ns = 0;
  IoObject* io = CurrentTransport();
  CScanner* model = CurrentModel();
  if (io == nullptr || model == nullptr) {
    LogMessage(1, "IOTHREAD: no scanner to run the job on");
    EndIoThreadWithoutScanner(job);
  } else {
    RunIoThreadBody(job, *io, *model, g_blocked_ns);
  }
  UnregisterLogThread(thread_id);
}

std::uint64_t IOThreadBlockedNanoseconds() { return g_blocked_ns.load(); }

}  // namespace pw::engine
