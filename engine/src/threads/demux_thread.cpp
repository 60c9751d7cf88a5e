// The demultiplexer thread: splits interleaved front/rear blocks into the two de-duplex pipes.
#include <algorithm>
#include <mutex>
#include <vector>

#include "debug_log/debug_log.h"
#include "debug_log/log_thread_scope.h"
#include "device_session/engine_state.h"
#include "model/scan_parameter.h"
#include "pipe/pipe.h"
#include "scan/scan_job_state.h"
#include "status/status_pair.h"
#include "threads/demux_splitter.h"
#include "threads/packet_flow.h"
#include "threads/scan_threads.h"

namespace pw::engine {

namespace {

// The job buffer's rear area, between the rear IO buffer and the image buffer.
constexpr std::uint32_t kRearAreaBlocks = 4;

class DeMuxRunner {
 public:
  explicit DeMuxRunner(ScanJobState& job)
      : job_(job),
        flow_(*job.pipes.front.io),
        front_out_(*job.pipes.front.de_duplex),
        rear_out_(job.pipes.rear.de_duplex),
        buffer_(job.RearIOBuffer),
        room_(kRearAreaBlocks * job.IOBlockSize) {
    layout_.stripe = job.DeMuxBlock;
    layout_.duplex_format = job.DuplexFormat;
    layout_.exchange_sides = (Engine().inquiry[158] & 0x01) != 0;
    // A reader that takes a whole front page before the rear one (separate
    // sides), or a page of unknown length, needs every rear block stored
    // without waiting; a reader of paired sides drains both pipes in step.
    rear_must_not_wait_ = !job.PairedSides || IsLengthUnknown(job.IOScanParameter);
  }

  void Run() {
    for (;;) {
      bool boundary = false;
      JobPacket packet = flow_.Next(boundary);
      // The page moves on before its page end does: the next thread may take
      // the packet at once and must find the page counted.
      if (boundary) {
        flow_.input().DecreasePageCount();
        front_out_.IncreasePageCount();
      }
      if (HasImageData(packet)) {
        PassImage(packet);
      } else if (!Forward(packet)) {
        return;
      }
    }
  }

 private:
  // False when the packet ended the job.
  bool Forward(const JobPacket& packet) {
    LogMessage(1, "DeMuxThread: Forward Packet (Type=%d)", static_cast<int>(packet.type));
    front_out_.Write(kPacketSize, &packet);
    flow_.Copy(packet.dwSize, front_out_, buffer_, room_);
    if (IsType(packet, PacketType::kReleaseUnit)) {
      {
        std::lock_guard lock(job_.JobLock);
        cancel_seen_ = job_.CancelRequested;
      }
      if (packet.bLast != 0) return false;
    }
    return true;
  }

  void PassImage(JobPacket packet) {
    LogMessage(1, "DeMuxThread: Get Image Packet size=%d", static_cast<int>(packet.dwSize));
    LogMessage(1, "DeMuxThread: Is Last Image Packet=%d", packet.bLastImagePacket);
    LogMessage(1, "DeMuxThread: Effective size=%d", static_cast<int>(packet.dwEffectiveSize));
    if (cancel_seen_ || rear_failed_) {
      flow_.Drop(packet.dwSize);
      return;
    }
    const std::uint32_t read = packet.dwSize;
    if (read > room_) {
      // Never larger than a read block; refuse rather than overrun the buffer.
      flow_.Drop(read);
      FailRear(packet);
      return;
    }
    flow_.input().Read(read, buffer_);
    const std::vector<StripePair> pairs =
        SplitBlock(layout_, std::min(packet.dwEffectiveSize, read) / 2, read, packet.bLastImagePacket != 0);
    // Bytes per side; what the block does not hold is not announced either.
    std::uint32_t per_side = 0;
    for (const StripePair& pair : pairs) per_side += pair.size;
    packet.dwSize = per_side;
    packet.dwEffectiveSize = per_side;
    // Waiting for room in the rear pipe here would hold back the front page
    // the reader is waiting for.
    if (rear_out_ != nullptr && rear_must_not_wait_) {
      while (rear_out_->IsBufferFull(per_side)) {
        if (!rear_out_->Enlarge()) {
          FailRear(packet);
          return;
        }
      }
    }
    front_out_.Write(kPacketSize, &packet);
    for (const StripePair& pair : pairs) {
      front_out_.Write(pair.size, buffer_ + pair.front);
      if (rear_out_ != nullptr) rear_out_->Write(pair.size, buffer_ + pair.rear);
    }
  }

  // The rear side cannot be kept: the packet reports it without data, and the
  // rest of the job's image data is dropped so that both sides stay in step.
  void FailRear(JobPacket packet) {
    packet.dwSize = 0;
    packet.dwEffectiveSize = 0;
    packet.dwStatus = kPairAllocationFailed.status;
    packet.dwStatusLong = kPairAllocationFailed.error;
    front_out_.Write(kPacketSize, &packet);
    rear_failed_ = true;
  }

  ScanJobState& job_;
  PacketFlow flow_;
  Pipe& front_out_;
  Pipe* rear_out_;
  std::uint8_t* buffer_;
  std::uint32_t room_;
  DeMuxLayout layout_;
  bool rear_must_not_wait_ = true;
  bool cancel_seen_ = false;
  bool rear_failed_ = false;
};

}  // namespace

void DeMuxThread(ScanJobState& job) {
  const LogThreadScope log_thread;
  if (job.pipes.front.io != nullptr && job.pipes.front.de_duplex != nullptr) {
    DeMuxRunner(job).Run();
  } else {
    LogMessage(1, "DeMuxThread: no pipes to run on");
  }
}

}  // namespace pw::engine
