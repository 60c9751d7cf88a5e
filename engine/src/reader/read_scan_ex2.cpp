// ReadScanEx2's body: packets and bytes of the read pipes into the caller's front and rear buffers.
#include "reader/read_scan_ex2.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "background/background_raster.h"
#include "debug_log/debug_log.h"
#include "reader/packet_steps.h"
#include "reader/padding_fill.h"
#include "scan/scan_job_state.h"

namespace pw::engine {

namespace {

constexpr auto kImageType = static_cast<std::uint32_t>(PacketType::kImage);
constexpr auto kPageEndType = static_cast<std::uint32_t>(PacketType::kPageEnd);


// Where this call puts each side.
struct Destinations {
  std::uint8_t* front = nullptr;  // null: the front bytes are read and dropped
  std::uint8_t* rear = nullptr;   // null with read_rear false: the rear is not read
  bool read_rear = false;
};

// There are three layouts. With unpaired sides, only the front goes into pBuffer. With rear-only,
// the rear goes into pBuffer and the front is dropped. Otherwise the front goes into pBuffer and
// the rear into pBufferRear. A rear pipe is read only when the sides are paired and the reader has
// one.
Destinations ChooseDestinations(const ScanJobState& job, const pw5150::IOStatus2& s) {
  Destinations d;
  if (!job.PairedSides) {
    d.front = s.pBuffer;
    return d;
  }
  d.read_rear = job.reader.rear != nullptr;
  if (job.RearOnly) {
    d.rear = s.pBuffer;
    return d;
  }
  d.front = s.pBuffer;
  // Without a rear buffer the rear bytes land first and the front bytes over them.
  d.rear = s.pBufferRear != nullptr ? s.pBufferRear : s.pBuffer;
  return d;
}

// At debug level 3 or more, each call appends the whole buffer to a file numbered by dump_number.
// The rear is skipped when it shares the front's buffer.
void AppendRawDumps(const ScanJobState& job, const Destinations& d, const pw5150::IOStatus2& s) {
  if (DebugLevel() < 3 || s.dwBufferSize == 0) return;
  char name[32];
  if (d.front != nullptr) {
    std::snprintf(name, sizeof name, "APRawFront%03u.raw", job.reader.dump_number);
    AppendDumpFile(name, d.front, s.dwBufferSize);
  }
  if (d.read_rear && d.rear != nullptr && d.rear != d.front) {
    std::snprintf(name, sizeof name, "APRawRear%03u.raw", job.reader.dump_number);
    AppendDumpFile(name, d.rear, s.dwBufferSize);
  }
}

// Built for one call. It fills from the buffer's start, with delivered_ as the shared offset for
// both sides.
class BufferFiller {
 public:
  BufferFiller(ScanJobState& job, pw5150::IOStatus2& s, std::optional<std::uint8_t> untouched_fill)
      : job_(job), r_(job.reader), s_(s), untouched_fill_(untouched_fill) {
    d_ = ChooseDestinations(job, s);
  }

  int Run() {
    const ScanParameter& ap = job_.APScanParameter;
    // No side lands in pBuffer: nothing below writes it.
    if (untouched_fill_ && s_.pBuffer != d_.front && !(d_.read_rear && d_.rear == s_.pBuffer)) {
      std::memset(s_.pBuffer, *untouched_fill_, s_.dwBufferSize);
    }
    // An empty feeder means no page to read, except for the rear page of a
    // sheet already read: its bytes are in the rear pipe whatever the feeder holds.
    if (IsFeederMethod(ap.ScanMethod) && (r_.adf_status & 0x01) == 0 && !r_.rear_page) zero_padding_ = true;
    // Restarts for each call, so the effective size counts only this call's bytes since the last
    // page beginning.
    r_.page_bytes = 0;
    int result = 1;
    // An earlier error pending: nothing is read, the buffer is zeroed below, and 0 is returned.
    if (LastError() != 0) {
      result = 0;
    } else {
      result = Fill();
    }
    // Fill stopped early, after a failure or an error. The rest of the buffer is zeroed and
    // counted as padding.
    if (delivered_ < s_.dwBufferSize) {
      const std::uint32_t rest = s_.dwBufferSize - delivered_;
      LogMessage(1, "ReadScanEx2 : Do useless data padding to AP buffer size = %d", static_cast<int>(rest));
      Zero(rest);
      padding_ += rest;
      delivered_ += rest;
    }
    // Zero padding is left out of the return size, but background padding after a page end is
    // counted. For example, an 8192-byte buffer that failed after 5000 copied bytes returns 5000.
    s_.dwReturnsize = delivered_ - padding_;
    if ((s_.dwFlags & pw5150::kReadEffectiveFields) != 0 && r_.page_bytes != 0) {
      s_.dwEffectiveSize = static_cast<std::uint32_t>(r_.page_bytes);
      s_.dwEffectiveOffset = page_offset_;
    }
    // A message fails the call even with a full buffer. Clearing it means it is reported once.
    if (r_.message_status != 0) {
      SetPendingPair({r_.message_status, r_.message_error});
      LogMessage(1, "ReadScanEx2 : Have Message = %d", static_cast<int>(r_.message_status));
      r_.message_status = 0;
      r_.message_error = 0;
      result = 0;
    }
    AppendRawDumps(job_, d_, s_);
    // In a continuous scan, the next page's dumps go to new files.
    if (job_.ContinuousScan && (s_.bStatus[0] & pw5150::kPageEnded) != 0) ++r_.dump_number;
    return result;
  }

 private:
  // The checks run in order: background padding after a page end, zero padding, pending bytes, and
  // otherwise one packet step. A step that leaves nothing pending just loops to the next check.
  int Fill() {
    while (delivered_ < s_.dwBufferSize) {
      const std::uint32_t room = s_.dwBufferSize - delivered_;
      if (r_.page_ended) {
        LogMessage(1, "ReadScanEx2 : EOP padding to AP buffer size = %d", static_cast<int>(room));
        PadWithBackground(room);
        delivered_ += room;
        Progress();
        continue;
      }
      if (zero_padding_) {
        LogMessage(1, "ReadScanEx2 : Do useless data padding to AP buffer size = %d", static_cast<int>(room));
        Zero(room);
        padding_ += room;
        delivered_ += room;
        Progress();
        continue;
      }
      if (r_.pending > 0) {
        // At most the room left. The remainder stays pending for the next call.
        if (!CopyFromPipes(std::min(r_.pending, room))) return 0;
        Progress();
        continue;
      }
      LogMessage(1, "=>GetImageToBuffer");
      // A failed step returns at once, and Run zero-pads the remainder.
      const bool ok = job_.ContinuousScan ? GetImageToBufferContinuousScan(job_) : GetImageToBufferPageScan(job_);
      LogMessage(1, "<=GetImageToBuffer Ret=%d", ok ? 1 : 0);
      if (!ok) return 0;
      NoteBoundaries();
    }
    return 1;
  }

  // The rear is read first, then the front, at the same offset. A null destination means the bytes
  // are read and dropped. The counters move only if both reads succeed.
  bool CopyFromPipes(std::uint32_t n) {
    LogMessage(1, "ReadScanEx2 : Copy from pipe to AP buffer size = %d", static_cast<int>(n));
    if (d_.read_rear && !r_.rear->Read(n, d_.rear != nullptr ? d_.rear + delivered_ : nullptr)) {
      SetStatusPair(kPairPipeFailed);
      return false;
    }
    if (r_.front == nullptr || !r_.front->Read(n, d_.front != nullptr ? d_.front + delivered_ : nullptr)) {
      SetStatusPair(kPairPipeFailed);
      return false;
    }
    r_.pending -= n;
    r_.page_bytes += n;
    delivered_ += n;
    return true;
  }

  void NoteBoundaries() {
    const ScanParameter& ap = job_.APScanParameter;
    // A page beginning: page_offset_ and the reset page_bytes make the effective fields describe
    // the new page within this buffer.
    if (r_.previous_type == kPageEndType && r_.current_type == kImageType) {
      s_.bStatus[0] |= pw5150::kPageBoundary | pw5150::kPageBegan;
      if ((r_.adf_status & 0x01) != 0) s_.bStatus[0] |= pw5150::kPageMoreFollows;
      r_.page_bytes = 0;
      page_offset_ = delivered_;
      // With bytes already in the buffer, the new page waits for the next call, because the rest
      // is zeroed. At offset 0 it simply begins here.
      if (job_.ContinuousScan && (s_.dwFlags & pw5150::kReadEndAtNewPage) != 0 && delivered_ > 0) {
        zero_padding_ = true;
      }
    } else if (r_.previous_type == kImageType && r_.current_type == kPageEndType) {
      s_.bStatus[0] |= pw5150::kPageBoundary | pw5150::kPageEnded;
      // The front page of separate sides: its rear page follows.
      if (job_.TwoSided && !job_.PairedSides && !r_.rear_page) s_.bStatus[0] |= pw5150::kPageMoreFollows;
      // jpeg_results[1] was stored when TakePacket consumed the JPEG information packet.
      if (IsJpegMode(ap.ScanMode)) s_.dwJPEGResultLength = r_.jpeg_results[1];
      if (job_.ContinuousScan) {
        // With paper still in the feeder, more pages follow, and the buffer may stop at this
        // page's end. With the feeder empty, the job's last page ends here and the rest is zeroed.
        if ((r_.adf_status & 0x01) != 0) {
          s_.bStatus[0] |= pw5150::kPageMoreFollows;
          if ((s_.dwFlags & pw5150::kReadEndAtPaperPageEnd) != 0) zero_padding_ = true;
        } else {
          s_.bStatus[0] &= static_cast<std::uint8_t>(~pw5150::kPageMoreFollows);
          zero_padding_ = true;
        }
      } else {
        // In a page scan, the rest of every buffer is background padding until the next packet
        // clears the flag.
        r_.page_ended = true;
      }
    }
  }

  void PadWithBackground(std::uint32_t size) {
    const ScanParameter& ap = job_.APScanParameter;
    // The rear first: without a rear buffer both share pBuffer and the front wins.
    if (d_.read_rear && d_.rear != nullptr) {
      FillTail(d_.rear + delivered_, size,
               FillBackgroundPadding(d_.rear + delivered_, size, RearPaddingValue(), ap.ScanMode, ap.BitPerPixel));
    }
    if (d_.front != nullptr) {
      // The separate rear page, read through the front destination, takes the rear side's padding
      // value.
      const PaddingValue value = r_.rear_page ? RearPaddingValue() : FrontPaddingValue();
      FillTail(d_.front + delivered_, size,
               FillBackgroundPadding(d_.front + delivered_, size, value, ap.ScanMode, ap.BitPerPixel));
    }
  }

  // The bytes past the whole groups of a padding stay as they were, or take the caller's untouched value.
  void FillTail(std::uint8_t* at, std::uint32_t size, std::size_t written) {
    if (untouched_fill_ && written < size) std::memset(at + written, *untouched_fill_, size - written);
  }

  void Zero(std::uint32_t size) {
    if (d_.read_rear && d_.rear != nullptr) std::memset(d_.rear + delivered_, 0, size);
    if (d_.front != nullptr) std::memset(d_.front + delivered_, 0, size);
  }

  void Progress() {
    if (s_.status_func != nullptr && (s_.dwFlags & pw5150::kReadCallProgress) != 0) s_.status_func(delivered_);
  }

  ScanJobState& job_;
  ReaderState& r_;
  pw5150::IOStatus2& s_;
  std::optional<std::uint8_t> untouched_fill_;
  Destinations d_;
  // Counts both copied and padded bytes. It is the write offset into each destination.
  std::uint32_t delivered_ = 0;
  // Only zero padding, which is what the return size leaves out.
  std::uint32_t padding_ = 0;
  std::uint32_t page_offset_ = 0;
  // Once set, every remaining byte of this call is zeroed without taking another packet.
  bool zero_padding_ = false;
};

}  // namespace

int ReadScanEx2Body(pw5150::IOStatus2& s, std::optional<std::uint8_t> untouched_fill) {
  LogMessage(1, "=> ReadScanEx2");
  LogMessage(1, "ReadScanEx2: IOStatus2.dwSize=%d", static_cast<int>(s.dwSize));
  LogMessage(1, "ReadScanEx2: IOStatus2.dwFlags=%x", s.dwFlags);
  LogMessage(1, "ReadScanEx2: IOStatus2.pBuffer=%" PRIxPTR, reinterpret_cast<std::uintptr_t>(s.pBuffer));
  LogMessage(1, "ReadScanEx2: IOStatus2.pBufferRear=%" PRIxPTR, reinterpret_cast<std::uintptr_t>(s.pBufferRear));
  LogMessage(1, "ReadScanEx2: IOStatus2.dwBufferSize=%d", static_cast<int>(s.dwBufferSize));
  LogMessage(1, "ReadScanEx2: IOStatus2.status_func=%" PRIxPTR, reinterpret_cast<std::uintptr_t>(s.status_func));
  // The outputs are reset first, so flags and sizes report this call only, including the early
  // returns.
  std::memset(s.bStatus, 0, sizeof s.bStatus);
  s.dwReturnsize = 0;
  s.dwEffectiveSize = 0;
  s.dwEffectiveOffset = 0;
  int result = 1;
  if (s.dwBufferSize == 0) {
    // Nothing asked, nothing taken from the pipes.
  } else if (s.pBuffer == nullptr) {
    // No destination: refuse before a byte of the stream is consumed.
    SetStatusPair(kPairParameter);
    result = 0;
  } else {
    result = BufferFiller(Job(), s, untouched_fill).Run();
  }
  LogMessage(1, "ReadScanEx2 : pStatus->dwReturnsize = %d", static_cast<int>(s.dwReturnsize));
  LogMessage(1, "ReadScanEx2 : pStatus->dwEffectiveSize = %d", static_cast<int>(s.dwEffectiveSize));
  LogMessage(1, "ReadScanEx2 : pStatus->dwEffectiveOffset = %d", static_cast<int>(s.dwEffectiveOffset));
  LogMessage(1, "ReadScanEx2 : pStatus->bStatus[0] = %X", s.bStatus[0]);
  LogMessage(1, "ReadScanEx2 : pStatus->dwJPEGResultLength = %X", s.dwJPEGResultLength);
  LogMessage(1, "<= ReadScanEx2 ret=%d", result);
  return result;
}

}  // namespace pw::engine
