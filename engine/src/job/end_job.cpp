// EndJob: lets every started thread end, waits for them, then frees what they used and gives the device back.
#include <mutex>
#include <optional>

#include "debug_log/debug_log.h"
#include "devices/engine_devices.h"
#include "job/packet_stream.h"
#include "pipe/pipe.h"
#include "reader/reader.h"
#include "scan/job_control.h"
#include "scan/scan_job_state.h"
#include "status/status_pair.h"
#include "transport/io_object.h"

namespace pw::engine {

namespace {

// Reads packets up to a release unit (with bLast = 1 when `last_only`),
// dropping their bytes here and, when `rear_too`, as many in the rear pipe.
// The release unit, or nothing when the pipe failed.
std::optional<JobPacket> DrainToReleaseUnit(ScanJobState& job, bool last_only, bool rear_too) {
  for (;;) {
    JobPacket packet;
    if (!ReadPacket(*job.pipes.front.read, packet)) return std::nullopt;
    if (IsType(packet, PacketType::kReleaseUnit) && (!last_only || packet.bLast == 1)) return packet;
    if (!DiscardBytes(job.pipes.front.read, packet.dwSize)) return std::nullopt;
    if (rear_too && packet.dwSize > 0 && !DiscardBytes(job.pipes.rear.read, packet.dwSize)) return std::nullopt;
  }
}

// Threads that were started without the I/O thread wait for packets that will
// never come; a last release unit lets them end.
void ReleaseWaitingThreads(ScanJobState& job) {
  if (job.IOThreadHandle.IsValid()) return;
  if (job.ChainThreadHandle.IsValid() && job.pipes.front.chain_in) WriteLastReleaseUnit(*job.pipes.front.chain_in);
  if (job.DeMuxThreadHandle.IsValid() && job.pipes.front.io) WriteLastReleaseUnit(*job.pipes.front.io);
}

// The I/O thread ends only after writing its last release unit, and only when
// the pipes have room for it. When the job ends while it still scans (a page
// limit the thread counts differently, an error on the caller's side), cancel
// it and take everything it writes, so that the wait below always ends.
void StopRunningScan(ScanJobState& job) {
  if (!job.IOThreadHandle.IsValid() || !job.ThreadScanning || !job.pipes.front.read) return;
  LogMessage(1, "  EndJob cancel running scan and withdraw image data in pipe.");
  SetCancelRequested(true);
  ReadScanWithdrawBuffer(job);
  DrainToReleaseUnit(job, true, job.TwoSided);
  job.ThreadScanning = false;
}

void WaitForThreads(ScanJobState& job) {
  for (os::ThreadHandle* thread : {&job.IOThreadHandle, &job.DeMuxThreadHandle, &job.ChainThreadHandle}) {
    if (thread->IsValid()) thread->Wait();
    thread->CloseAndClear();
  }
}

void FreeJobMemory(ScanJobState& job) {
  job.JobBuffer.reset();
  job.FrontIOBuffer = job.RearIOBuffer = job.ImageBuffer = nullptr;
  job.RearPagePending = false;
  job.PageCount = 0;
  SetCancelRequested(false);
  for (std::unique_ptr<Pipe>& pipe : job.OwnedPipes) {
    if (!pipe) break;
    pipe.reset();
  }
  job.pipes = {};
  job.reader.front = job.reader.rear = nullptr;
  job.FrontChain.reset();
  job.RearChain.reset();
}

}  // namespace

int EndJob() {
  LogMessage(1, "=>EndJob() ");
  ScanJobState& job = Job();
  int result = 1;

  ReleaseWaitingThreads(job);

  if (job.ContinuousScan && job.IOThreadHandle.IsValid() && job.ThreadScanning && job.pipes.front.read) {
    LogMessage(1, "  EndJob continuous scan withdraw image data in pipe.");
    ReadScanWithdrawBuffer(job);
    const std::optional<JobPacket> release = DrainToReleaseUnit(job, false, job.PairedSides);
    job.ThreadScanning = false;
    if (release) {
      SetStatusPair({release->dwStatus, release->dwStatusLong});
      result = release->dwStatus == 0 ? 1 : 0;
    } else {
      result = 0;
    }
  }
  StopRunningScan(job);

  // The threads use the buffer and the pipes to their last step: free them only
  // after every thread has ended.
  WaitForThreads(job);
  FreeJobMemory(job);
  job.ThreadScanning = false;
  job.APJobWorking = false;

  if (IoObject* io = CurrentTransport()) {
    if (job.JobHoldsLock) io->IoLockEnd();
    if (job.ReadImagePrepared) io->FinishReadImage();
  }
  job.JobHoldsLock = job.ReadImagePrepared = false;
  LogMessage(1, "<=EndJob() ret=%d", result);
  return result;
}

}  // namespace pw::engine
