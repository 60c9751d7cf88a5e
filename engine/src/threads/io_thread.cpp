// The I/O thread's entry: registers with the debug log, runs the job on the current scanner (or ends it without one), keeps its blocked time.
#include <atomic>

#include "debug_log/debug_log.h"
#include "debug_log/log_thread_scope.h"
#include "devices/engine_devices.h"
#include "threads/io_thread_body.h"
#include "threads/io_thread_runner.h"
#include "threads/scan_threads.h"

namespace pw::engine {

namespace {

std::atomic<std::uint64_t> g_blocked_ns{0};

}  // namespace

void IOThread(ScanJobState& job) {
  const LogThreadScope log_thread;
  g_blocked_ns = 0;
  IoObject* io = CurrentTransport();
  CScanner* model = CurrentModel();
  if (io == nullptr || model == nullptr) {
    LogMessage(1, "IOTHREAD: no scanner to run the job on");
    EndIoThreadWithoutScanner(job);
  } else {
    RunIoThreadBody(job, *io, *model, g_blocked_ns);
  }
}

void RunIoThreadBody(ScanJobState& job, IoObject& io, CScanner& model, std::atomic<std::uint64_t>& blocked_ns) {
  if (job.pipes.front.io == nullptr) {
    // Job start wires the pipe before it starts this thread.
    LogMessage(1, "IOTHREAD: no pipe to run the job on");
    return;
  }
  IoThreadRunner(io, model, job, blocked_ns).Run();
}

void EndIoThreadWithoutScanner(ScanJobState& job) {
  if (job.pipes.front.io == nullptr) return;
  JobPacket image = MakePacket(PacketType::kImage);
  image.dwStatus = kPairNoScanner.status;
  image.dwStatusLong = kPairNoScanner.error;
  JobPacket release = MakePacket(PacketType::kReleaseUnit);
  release.bLast = 1;
  std::atomic<std::uint64_t> unused{0};
  IoPacketWriter writer(*job.pipes.front.io, nullptr, unused);
  writer.Write(image, nullptr, nullptr);
  writer.WritePageEnd(MakePacket(PacketType::kPageEnd));
  writer.Write(release, nullptr, nullptr);
}

std::uint64_t IOThreadBlockedNanoseconds() { return g_blocked_ns.load(); }

}  // namespace pw::engine
