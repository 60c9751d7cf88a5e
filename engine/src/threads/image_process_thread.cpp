// The image-process thread: its entry, and the one-sided loop through the front chain.
#include <mutex>

#include "debug_log/debug_log.h"
#include "debug_log/log_thread_scope.h"
#include "imaging/chain/image_process_chain.h"
#include "pipe/pipe.h"
#include "scan/scan_job_state.h"
#include "status/status_pair.h"
#include "threads/image_process_loops.h"
#include "threads/packet_flow.h"
#include "threads/scan_threads.h"
#include "threads/stage_dumps.h"

namespace pw::engine {

namespace {

// The job buffer's image area: the 8 blocks from ImageBuffer to the end.
constexpr std::uint32_t kImageAreaBlocks = 8;

}  // namespace

// Runs until a release-unit packet with bLast set has been forwarded.
void RunOneSidedImageProcess(ScanJobState& job) {
  PacketFlow flow(*job.pipes.front.chain_in);
  Pipe& output = *job.pipes.front.chain_out;
  ImageProcessChain& chain = *job.FrontChain;
  std::uint8_t* work = job.ImageBuffer;
  // The work area is 8 blocks, so an IOBlockSize of 65536 gives room for 524288 bytes.
  const std::uint32_t room = kImageAreaBlocks * job.IOBlockSize;
  StageDumps dumps("IPRaw%02d-%03d.raw");
  bool failed = false;
  bool cancel_seen = false;
  int page = 0;
  for (;;) {
    bool boundary = false;
    JobPacket packet = flow.Next(boundary);
    // The page moves on before its page end does (see the demultiplexer).
    if (boundary) {
      flow.input().DecreasePageCount();
      output.IncreasePageCount();
    }
    if (!HasImageData(packet)) {
      LogMessage(1, "ImageProcessThread: Forward Packet (Type=%d)", static_cast<int>(packet.type));
      output.Write(kPacketSize, &packet);
      // The packet's dwSize payload bytes follow it to the output, passing through the image area.
      flow.Copy(packet.dwSize, output, work, room);
      if (IsType(packet, PacketType::kReleaseUnit)) {
        {
          std::lock_guard lock(job.JobLock);
          // Cancellation is read under JobLock only at a release-unit packet; once it is set,
          // later image packets of the job are dropped.
          cancel_seen = job.CancelRequested;
        }
        // The last release unit goes out before the thread ends, so the next thread sees it.
        if (packet.bLast != 0) return;
      }
    } else {
      // The first image packet after any other packet starts a new page: the chain restarts and
      // pages count from 1.
      if (!flow.PreviousWasImage()) {
        chain.ResetChain();
        ++page;
        dumps.Start(chain, page);
      }
      LogMessage(1, "ImageProcessThread : Get Image Packet size=%d", static_cast<int>(packet.dwSize));
      // After a failure or a cancel, the payload is still consumed so that the input stays aligned
      // on packet headers.
      if (failed || cancel_seen) {
        flow.Drop(packet.dwSize);
      } else if (packet.dwSize > room) {
        // Never larger than a read block; refuse rather than overrun the buffer.
        flow.Drop(packet.dwSize);
        // The refused packet goes on without data and carries the allocation failure, and `failed`
        // drops the job's later image data.
        packet.dwSize = 0;
        packet.dwStatus = kPairAllocationFailed.status;
        packet.dwStatusLong = kPairAllocationFailed.error;
        output.Write(kPacketSize, &packet);
        failed = true;
      } else {
        flow.input().Read(packet.dwSize, work);
        LogMessage(1, "ImageProcessThread : Process start");
        ChainBlock result;
        const bool ok = chain.ProcessBlock(work, packet.dwSize, result);
        LogMessage(1, "ImageProcessThread : Process end");
        if (ok) {
          dumps.Append(chain);
          // The chain's output size can differ from the input size; the packet announces the
          // output.
          packet.dwSize = static_cast<std::uint32_t>(result.size);
          output.Write(kPacketSize, &packet);
          if (result.size > 0) output.Write(packet.dwSize, result.data);
        } else {
          // A chain failure is reported once, on this packet, and the rest of the image data is
          // dropped.
          packet.dwSize = 0;
          packet.dwStatus = chain.Status();
          packet.dwStatusLong = chain.Error();
          output.Write(kPacketSize, &packet);
          failed = true;
        }
      }
    }
  }
}

// The two-sided loop runs only when the job is two-sided and both the rear chain and its pipes
// exist; otherwise only the front side is processed.
void ImageProcessThread(ScanJobState& job) {
  const LogThreadScope log_thread;
  if (job.FrontChain == nullptr || job.pipes.front.chain_in == nullptr || job.pipes.front.chain_out == nullptr) {
    LogMessage(1, "ImageProcessThread: no chain or pipes to run on");
  } else if (job.TwoSided && job.RearChain != nullptr && job.pipes.rear.chain_in != nullptr &&
             job.pipes.rear.chain_out != nullptr) {
    RunTwoSidedImageProcess(job);
  } else {
    RunOneSidedImageProcess(job);
  }
}

}  // namespace pw::engine
