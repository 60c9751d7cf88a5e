// The image-process thread's two-sided loop: both sides through their chains, pages padded to equal length.
#include <algorithm>
#include <vector>

#include "debug_log/debug_log.h"
#include "imaging/chain/image_process_chain.h"
#include "pipe/pipe.h"
#include "scan/scan_job_state.h"
#include "status/status_pair.h"
#include "threads/image_process_loops.h"
#include "threads/packet_flow.h"
#include "threads/stage_dumps.h"

namespace pw::engine {

namespace {

// The image area of the job buffer holds a front and a rear input block.
constexpr std::uint32_t kSideAreaBlocks = 4;

// Packets travel on the front pipes only, and the rear pipes carry bare bytes. The per-page totals
// let the last image packet of a page pad the shorter side with zeros.
class TwoSidedLoop {
 public:
  // The rear work area directly follows the front one. `zeros_` holds at least one byte, so
  // WriteZeros makes progress even with an IOBlockSize of 0.
  explicit TwoSidedLoop(ScanJobState& job)
      : flow_(*job.pipes.front.chain_in),
        rear_in_(*job.pipes.rear.chain_in),
        front_out_(*job.pipes.front.chain_out),
        rear_out_(*job.pipes.rear.chain_out),
        front_chain_(*job.FrontChain),
        rear_chain_(*job.RearChain),
        room_(kSideAreaBlocks * job.IOBlockSize),
        front_work_(job.ImageBuffer),
        rear_work_(job.ImageBuffer + room_),
        zeros_(std::max<std::uint32_t>(job.IOBlockSize, 1), 0) {}

  void Run() {
    for (;;) {
      bool boundary = false;
      JobPacket packet = flow_.Next(boundary);
      // The page moves on before its page end does (see the demultiplexer).
      if (boundary) {
        flow_.input().DecreasePageCount();
        front_out_.IncreasePageCount();
      }
      if (!HasImageData(packet)) {
        LogMessage(1, "ImageProcessThread: Forward Packet (Type=%d)", static_cast<int>(packet.type));
        front_out_.Write(kPacketSize, &packet);
        // The payloads of non-image packets go to the front output only.
        flow_.Copy(packet.dwSize, front_out_, front_work_, room_);
        // A page end resets both chains and both totals, so padding is worked out page by page.
        if (IsType(packet, PacketType::kPageEnd)) {
          front_chain_.ResetChain();
          rear_chain_.ResetChain();
          front_total_ = rear_total_ = 0;
        }
        // Unlike the one-sided loop, this loop does not check for cancellation at a release unit.
        if (IsType(packet, PacketType::kReleaseUnit) && packet.bLast != 0) return;
      } else {
        ProcessImage(packet);
      }
    }
  }

 private:
  void ProcessImage(JobPacket packet) {
    // A new run of image packets restarts both chains, and the dumps are started with page 0.
    if (!flow_.PreviousWasImage()) {
      front_chain_.ResetChain();
      rear_chain_.ResetChain();
      front_dumps_.Start(front_chain_, 0);
      rear_dumps_.Start(rear_chain_, 0);
    }
    LogMessage(1, "ImageProcessThread : Get Image Packet size=%d", static_cast<int>(packet.dwSize));
    const std::uint32_t size = packet.dwSize;
    // The same byte count is taken from both inputs so they stay in step. The allocation failure
    // is reported only for the first refused packet.
    if (failed_ || size > room_) {
      flow_.Drop(size);
      rear_in_.Read(size, nullptr);
      if (!failed_) Fail(packet, kPairAllocationFailed);
      return;
    }
    // The rear block is processed first; when it fails, the front block's bytes are dropped
    // unread.
    rear_in_.Read(size, rear_work_);
    ChainBlock rear;
    if (!rear_chain_.ProcessBlock(rear_work_, size, rear)) {
      flow_.Drop(size);
      Fail(packet, {rear_chain_.Status(), rear_chain_.Error()});
      return;
    }
    rear_dumps_.Append(rear_chain_);
    flow_.input().Read(size, front_work_);
    ChainBlock front;
    // When the front block fails, the processed rear output is never written, so the rear pipe
    // gets nothing for this packet.
    if (!front_chain_.ProcessBlock(front_work_, size, front)) {
      Fail(packet, {front_chain_.Status(), front_chain_.Error()});
      return;
    }
    front_dumps_.Append(front_chain_);
    // The rear output goes out only with its front packet, so that the rear
    // pipe never holds bytes that no front packet announces.
    WriteBytes(rear_out_, rear.data, rear.size);
    rear_total_ += rear.size;
    front_total_ += front.size;

    std::uint64_t front_padding = 0;
    std::uint64_t rear_padding = 0;
    // Padding happens only on a page's last image packet. With front 1000 and rear 1200 bytes, the
    // front gets 200 zeros and the packet's dwSize is front.size + 200.
    if (packet.bLastImagePacket != 0 && front_total_ != rear_total_) {
      if (front_total_ < rear_total_) {
        front_padding = rear_total_ - front_total_;
      } else {
        rear_padding = front_total_ - rear_total_;
      }
    }
    packet.dwSize = static_cast<std::uint32_t>(front.size + front_padding);
    front_out_.Write(kPacketSize, &packet);
    WriteBytes(front_out_, front.data, front.size);
    WriteZeros(front_out_, front_padding);
    WriteZeros(rear_out_, rear_padding);
    // After padding, both totals are equal until the next page end clears them.
    front_total_ += front_padding;
    rear_total_ += rear_padding;
  }

  // Once `failed_` is set, the job's remaining image packets are dropped from both inputs.
  void Fail(JobPacket packet, StatusPair failure) {
    packet.dwSize = 0;
    packet.dwStatus = failure.status;
    packet.dwStatusLong = failure.error;
    front_out_.Write(kPacketSize, &packet);
    failed_ = true;
  }

  static void WriteBytes(Pipe& pipe, const std::uint8_t* data, std::size_t size) {
    if (size > 0) pipe.Write(static_cast<std::uint32_t>(size), data);
  }
  // Writes in pieces no larger than `zeros_`: 200000 zeros with 65536-byte blocks go out as three
  // pieces of 65536 and one of 3392.
  void WriteZeros(Pipe& pipe, std::uint64_t size) {
    while (size > 0) {
      const auto piece = static_cast<std::uint32_t>(std::min<std::uint64_t>(size, zeros_.size()));
      pipe.Write(piece, zeros_.data());
      size -= piece;
    }
  }

  PacketFlow flow_;
  Pipe& rear_in_;
  Pipe& front_out_;
  Pipe& rear_out_;
  ImageProcessChain& front_chain_;
  ImageProcessChain& rear_chain_;
  std::uint32_t room_;
  std::uint8_t* front_work_;
  std::uint8_t* rear_work_;
  std::vector<std::uint8_t> zeros_;
  StageDumps front_dumps_{"IPRawFront%02d-%03d.raw"};
  StageDumps rear_dumps_{"IPRawRear%02d-%03d.raw"};
  std::uint64_t front_total_ = 0;
  std::uint64_t rear_total_ = 0;
  bool failed_ = false;
};

}  // namespace

void RunTwoSidedImageProcess(ScanJobState& job) { TwoSidedLoop(job).Run(); }

}  // namespace pw::engine
