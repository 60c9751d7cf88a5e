// The I/O thread's reading loop: image blocks, page ends, multifeed and skew, several page ends in one block.
#include <algorithm>
#include <cinttypes>
#include <optional>

#include "debug_log/debug_log.h"
#include "host/wire_words.h"
#include "model/capabilities.h"
#include "model/scanner.h"
#include "status/status_table.h"
#include "threads/io_thread_runner.h"
#include "transport/data_types.h"
#include "transport/io_object.h"

namespace pw::engine {

namespace {

constexpr StatusPair kMultifeedMessage = kPairMultifeed;
constexpr StatusPair kSkewMessage = kPairSkew;
constexpr std::uint32_t kMultifeedMark = 0xFF008005;  // a status word: a multifeed among the page ends

}  // namespace

// Rounds the size down to whole lines so that a page end never splits a line. The unit is two
// lines in modes 6 and 12 and one line in modes up to 4; other modes are not cut. For example, in
// mode 2 with 7440-byte lines, a size of 20000 gives 20000 - 5120 = 14880.
std::uint32_t IoThreadRunner::CutToLines(std::uint32_t size) const {
  const std::uint8_t mode = job_.IOScanParameter.ScanMode;
  std::uint32_t unit = 0;
  if (mode == 6 || mode == 12) {
    unit = 2 * config_.line_bytes;
  } else if (mode <= 4) {
    unit = config_.line_bytes;
  }
  if (unit == 0) return size;  // no whole-line unit to cut to
  return size - size % unit;
}

// Image bytes start at offset in both buffers. The rear pointer is passed only when the writer has
// a rear pipe, and the packet goes through TakePending before it is written.
void IoThreadRunner::WriteImage(std::uint32_t offset, std::uint32_t size, std::uint32_t effective, bool last) {
  JobPacket packet = Packet(PacketType::kImage);
  packet.dwSize = size;
  packet.dwEffectiveSize = effective;
  packet.bLastImagePacket = last ? 1 : 0;
  TakePending(packet);
  const std::uint8_t* rear = writer_.has_rear() ? job_.RearIOBuffer + offset : nullptr;
  writer_.Write(packet, job_.FrontIOBuffer + offset, rear);
}

void IoThreadRunner::ReadPage() {
  page_end_mark_ = false;
  // Only a job of known length counts down remaining_. For example, with 100000 bytes left and a
  // 65536-byte read block, the reads are 65536 and then 34464, after which remaining_ is 0.
  // Continuous, unknown-length and JPEG jobs read full blocks each time.
  const bool limited = !config_.continuous && !config_.unknown_length && !config_.jpeg;
  for (;;) {
    std::uint32_t block = job_.ReadBlock;
    if (limited) {
      block = static_cast<std::uint32_t>(std::min<std::uint64_t>(block, remaining_));
      remaining_ -= block;
    }
    LogMessage(1, "IOThread: Read image %d Bytes remain %" PRId64 " bytes", static_cast<int>(block),
               static_cast<std::int64_t>(remaining_));
    const ReadResult result = ReadOneBlock(block);
    // A failed read still sends an image packet with no data so that the consumers see the error.
    // A multifeed or skew flagged earlier replaces the transport's status on that packet.
    if (result.failed) {
      JobPacket packet = Packet(PacketType::kImage);
      StatusPair status{StatusForError(result.error), result.error};
      if (multifeed_flag_) {
        status = kMultifeedMessage;
      } else if (skew_flag_) {
        status = kSkewMessage;
      }
      packet.dwStatus = status.status;
      packet.dwStatusLong = status.error;
      LogMessage(1, "IOThread: get error %d (Endorser error=%d)", static_cast<int>(result.error),
                 static_cast<int>(io_.GetEndorserError()));
      writer_.Write(packet, nullptr, nullptr);
      MarkSheetFailed(result.error);
    }
    // DecideAfterBlock returns true when the page loop must stop.
    if (DecideAfterBlock(result)) return;
  }
}

// The two descriptions let TakeReadFault handle a multifeed and a skew by the same rules, using
// member pointers to the config fields and to the runner's flag.
const IoThreadRunner::ReadFault IoThreadRunner::kMultifeedFault{
    &IoThreadConfig::continue_on_multifeed, &IoThreadConfig::multifeed_forwarding, &IoThreadRunner::multifeed_flag_,
    kMultifeedMessage, "IOThread: Foward multifeed to release uit", "IOThread: set multi feed message",
    "IOThread: Foward multifeed status and virtual set EOP"};
const IoThreadRunner::ReadFault IoThreadRunner::kSkewFault{
    &IoThreadConfig::continue_on_skew, &IoThreadConfig::skew_forwarding, &IoThreadRunner::skew_flag_, kSkewMessage,
    "IOThread: Foward skewerror to release uit", "IOThread: set skew error message",
    "IOThread: Foward skew error status and virtual set EOP"};

// Returns false when the read must fail, which is when the fault neither continues nor forwards.
// Continue with forwarding sets the flag. Continue without forwarding defers the message to the
// next packet. Forwarding alone sets the flag and ends the page as if the device had ended it.
bool IoThreadRunner::TakeReadFault(const ReadFault& fault, std::optional<StatusPair>* deferred, bool* page_end) {
  if (config_.*fault.continues) {
    if (config_.*fault.forwarding) {
      this->*fault.flag = true;
      LogMessage(1, "%s", fault.forward_log);
    } else {
      *deferred = fault.message;
      LogMessage(1, "%s", fault.message_log);
    }
    return true;
  }
  if (!(config_.*fault.forwarding)) return false;
  this->*fault.flag = true;
  LogMessage(1, "%s", fault.virtual_end_log);
  *page_end = true;
  return true;
}

IoThreadRunner::ReadResult IoThreadRunner::ReadOneBlock(std::uint32_t block) {
  std::uint32_t got = 0;
  bool ok = false;
  switch (config_.read_mode) {
    case ReadMode::kFrontOnly:
      ok = io_.ReadImage(job_.FrontIOBuffer, nullptr, block, data_type::kImage, &got);
      break;
    case ReadMode::kRearOnly:
      ok = io_.ReadImage(nullptr, job_.FrontIOBuffer, block, data_type::kImage, &got);
      break;
    case ReadMode::kFrontAndRear:
      ok = io_.ReadImage(job_.FrontIOBuffer, job_.RearIOBuffer, block, data_type::kImage, &got);
      break;
  }
  // The transport never answers more than asked; the bytes past `got` are not image.
  got = std::min(got, block);

  bool page_end = false;
  std::uint32_t end_size = got;
  // A multifeed or skew that lets the page go on is reported with the packet
  // after this block's.
  std::optional<StatusPair> deferred;
  if (!ok) {
    const std::uint32_t error = io_.error();
    switch (error) {
      case kErrorEndOfPage:
        LogMessage(1, "IOThread: Set EOP for get EOP");
        page_end = true;
        break;
      case kErrorEndOfPageFlagged:
        LogMessage(1, "IOThread: Get SOP");
        page_end = true;
        break;
      case kErrorEndOfPageMultifeed:
        LogMessage(1, "IOThread: Get EOP with multi feed in read image");
        // The page ends where the device says, whether or not the transport
        // counted the side good.
        end_size = std::min(io_.sense_information(), block);
        if (config_.continue_on_multifeed) {
          page_end = true;
          if (config_.multifeed_forwarding) {
            multifeed_flag_ = true;
            LogMessage(1, "IOThread: Foward multifeed to release uit");
          } else {
            pending_ = kMultifeedMessage;
            LogMessage(1, "IOThread: set multi feed message");
          }
        } else {
          multifeed_flag_ = true;
          // Without continue-on-multifeed, the flag is set in any case. With forwarding the page
          // then ends here; without it the read fails.
          if (!config_.multifeed_forwarding) return {true, error};
          LogMessage(1, "IOThread: Foward multifeed status and virtual set EOP");
          page_end = true;
        }
        break;
      case kErrorSkew:
      case kErrorMultifeed: {
        // Either the whole block is good, or with forwarding the page ends here with no bytes.
        const bool skew = error == kErrorSkew;
        LogMessage(1, skew ? "IOThread: Get skew error in read image" : "IOThread: Get multi feed in read image");
        if (!TakeReadFault(skew ? kSkewFault : kMultifeedFault, &deferred, &page_end)) return {true, error};
        if (page_end) {
          end_size = 0;
        } else {
          // The whole block counts as good, whatever byte count the transport returned.
          got = block;
        }
        break;
      }
      case kErrorRecorded1:
      case kErrorRecorded2:
        LogMessage(1, "IOThread: Get Multiple EOP");
        // The error is cleared before the device is asked for the page-end positions.
        io_.set_error(0);
        return MultiplePageEnds(block, error == kErrorRecorded2);
      default:
        return {true, error};
    }
    // Clears the error for each case that keeps reading, so a stale error does not carry into the
    // next transport call.
    io_.set_error(0);
  }

  if (page_end) {
    PageEnd(block, end_size);
    return {};
  }
  // For an ordinary block, the image is marked last only when a known-length job has nothing left
  // to read.
  WriteImage(shift_, got, got, remaining_ == 0);
  page_bytes_ += got;
  // The deferred message is set only after this block's packet is written, so it rides on the
  // following packet.
  if (deferred) pending_ = *deferred;
  LogMessage(1, "IOThread: get image OK");
  return {};
}

// Writes the page's final image packet, then the page end, then fixes where the next page begins.
// With page_end_keeps_block, the packet's size is the rest of the block from shift_, while its
// effective size stays the line-cut size.
void IoThreadRunner::PageEnd(std::uint32_t block, std::uint32_t size, std::optional<std::uint32_t> tail) {
  page_bytes_ += size;
  LogMessage(1, "IOThread: Get EOP size=%d", static_cast<int>(size));
  const std::uint32_t cut = CutToLines(size);
  const std::uint32_t announced = config_.page_end_keeps_block ? block - shift_ : cut;
  WriteImage(shift_, announced, cut, true);
  // next is where the bytes after the page begin: the later of the device's next start and the end
  // of the cut data. For example, shift_ 0, cut 14880 and tail 15000 give 15000.
  const std::uint32_t next = std::max(tail.value_or(0), shift_ + cut);

  if (config_.continuous) {
    ContinuousPageEnd(block, next);
  } else {
    if (config_.jpeg) WriteJpegInformation();
    writer_.WritePageEnd(Packet(PacketType::kPageEnd));
    page_end_mark_ = true;
    // Setting remaining_ to 0 makes DecideAfterBlock end the page loop.
    remaining_ = 0;
  }
  if (config_.continuous) {
    // The next block is read to the start of the buffers; what followed the
    // page end went out as the remainder packet.
    shift_ = 0;
  } else if (config_.carry_over) {
    // With carry-over, the bytes after the page end stay in the buffers for the next page. For
    // example, block 65536 and next 15000 leave carry_size_ 50536.
    shift_ = next;
    carry_size_ = block - next;
    LogMessage(1, "IOThread: R2 EOP Mark=> Shift from %d size %d", static_cast<int>(shift_),
               static_cast<int>(carry_size_));
  }
}

// Handles a multifeed or skew reported by a release or media check: with the matching continue
// flag it becomes a pending message, otherwise the sheet fails. job_ends is only ever set, never
// cleared. Other errors keep the transport error set.
void IoThreadRunner::TakeMessageFailure(std::uint32_t error, const char* multifeed_log, const char* skew_log,
                                        bool& job_ends) {
  if (error == kErrorMultifeed) {
    LogMessage(1, "%s", multifeed_log);
    if (config_.continue_on_multifeed) {
      pending_ = kMultifeedMessage;
      LogMessage(1, "IOThread: set multi feed message");
    } else {
      multifeed_flag_ = true;
      MarkSheetFailed(error);
      job_ends = true;
      LogMessage(1, "IOThread: treat multi feed as error");
    }
  } else if (error == kErrorSkew) {
    LogMessage(1, "%s", skew_log);
    if (config_.continue_on_skew) {
      pending_ = kSkewMessage;
      LogMessage(1, "IOThread: set skew message");
    } else {
      skew_flag_ = true;
      MarkSheetFailed(error);
      job_ends = true;
      LogMessage(1, "IOThread: treat skew as error");
    }
  } else {
    // A failed release or media check is a failed sheet, never a quiet end.
    MarkSheetFailed(error);
    job_ends = true;
    return;
  }
  io_.set_error(0);
}

void IoThreadRunner::ContinuousPageEnd(std::uint32_t block, std::uint32_t tail) {
  // Models that keep the sheet in place release it before the media check.
  if (Cap(kCapabilityContinuousScan) || Cap(kCapabilitySheetInPlace)) {
    stage_ = 3;
    if (!io_.ReleaseUnit(0)) Fail();
  }
  LogMessage(1, "IOThread: Continuous scan media check ");
  // The media check fills adf_status_. Bit 0 clear means no paper, which ends the job in
  // DecideAfterBlock.
  if (!io_.MediaCheck(0, 1, &adf_status_)) {
    const std::uint32_t error = io_.error();
    if (error == kErrorMultifeed && config_.continue_on_multifeed) {
      LogMessage(1, "IOThread: Continuous scan get multi feed and continue");
      pending_ = kMultifeedMessage;
    } else if (error == kErrorSkew && config_.continue_on_skew) {
      LogMessage(1, "IOThread: Continuous scan get skew error and continue");
      pending_ = kSkewMessage;
    } else {
      Fail();
    }
    io_.set_error(0);
  }
  ReadSkewAngle(true);
  if (config_.jpeg) WriteJpegInformation();
  writer_.WritePageEnd(Packet(PacketType::kPageEnd));
  page_end_mark_ = false;
  // The bytes after the page end go out as a non-final remainder image packet, unless no_remainder
  // drops them.
  if (!config_.no_remainder && block > tail) WriteImage(tail, block - tail, block - tail, false);
  // With paper left, the thread waits for the consumers, counts a new sheet and starts its raw
  // dumps before setting it up.
  if ((adf_status_ & 1) == 0) return;
  LogMessage(1, "IOThread: Continuous scan in EOP Wait Pipe");
  writer_.WaitWhileHighUsage();
  ++sheet_;
  writer_.StartRawDumps(sheet_);
  if (Cap(kCapabilityContinuousScan) || Cap(kCapabilitySheetInPlace)) StartSheetInPlace();
}

// stage_ reads 1 while the sheet is set up and scanned, and 2 once that is done.
void IoThreadRunner::StartSheetInPlace() {
  stage_ = 1;
  if (Cap(kCapabilityWindowPerSheet)) {
    LogMessage(1, "IOThread: continuous scan simulate Set Window");
    SendWindow();
  }
  RepeatSheetSetUp();
  ReserveAndScan();
  stage_ = 2;
}

// Writes one page taken out of a multi-page block: its image as a last packet, then a page end
// carrying the multifeed message when the job continues on multifeed. The flag is then cleared for
// the next page.
void IoThreadRunner::WriteSegmentPage(const Segment& segment) {
  WriteImage(segment.start, segment.end - segment.start, segment.end - segment.start, true);
  JobPacket end = Packet(PacketType::kPageEnd);
  if (multifeed_flag_ && config_.continue_on_multifeed) {
    end.dwMessageStatus = kMultifeedMessage.status;
    end.dwMessageStatusLong = kMultifeedMessage.error;
  }
  writer_.WritePageEnd(end);
  multifeed_flag_ = false;
}

// The device reports the page ends of the block as increasing offsets into it
// (with 64002 page ends and page starts alternate), then 0. Every page but the
// last is written here; the last goes through the ordinary page end. An
// offset that does not increase or lies outside the block cannot be trusted
// with any length: it fails the read.
IoThreadRunner::ReadResult IoThreadRunner::MultiplePageEnds(std::uint32_t block, bool every_value) {
  // For example, with shift_ 0, block 65536 and the values 20000, 40000, 0 with every_value set,
  // page [0,20000) is written here and [20000,40000) goes through PageEnd with next_start 40000.
  std::optional<Segment> open;       // the latest page end, not yet written
  std::uint32_t next_start = shift_; // where the page after it begins
  std::uint32_t last_position = shift_;
  bool expecting_start = false;
  bool zero_size_end = false;
  for (;;) {
    std::uint8_t word[4] = {};
    if (!io_.Read(word, sizeof word, data_type::kDeviceStatusWord, data_type::kDefaultQualifier, 0)) {
      return {true, io_.error()};
    }
    const std::uint32_t value = GetBe32(word);
    if (value == 0) break;
    // The mark is tested before the position rule, so it is never taken for an offset.
    if (value == kMultifeedMark) {
      LogMessage(1, "IOThread: Multiple EOP Get multi feed in read image");
      if (config_.continue_on_multifeed) {
        if (config_.multifeed_forwarding) {
          multifeed_flag_ = true;
          LogMessage(1, "IOThread: Foward multifeed to release uit");
        } else {
          pending_ = kMultifeedMessage;
          LogMessage(1, "IOThread: set multi feed message");
        }
        // When the job continues, the loop keeps reading positions after the mark.
        continue;
      }
      multifeed_flag_ = true;
      if (config_.multifeed_forwarding) {
        LogMessage(1, "IOThread: Foward multifeed status and virtual set EOP");
        // With forwarding, the open page ends with zero bytes.
        zero_size_end = true;
      }
      break;
    }
    if (value <= last_position || value > block) {
      LogMessage(1, "IOThread: page end position %u out of order (last %u, block %u)", value, last_position, block);
      io_.set_error(kErrorUnknownSense);
      return {true, kErrorUnknownSense};
    }
    last_position = value;
    if (expecting_start) {
      next_start = value;
      expecting_start = false;
      continue;
    }
    if (open) {
      WriteSegmentPage(*open);
      shift_ = open->end;
    }
    open = Segment{next_start, value};
    next_start = value;
    expecting_start = !every_value;
  }
  // If no positions came at all, the whole block from shift_ is the page.
  const Segment last = open.value_or(Segment{shift_, block});
  shift_ = last.start;
  PageEnd(block, zero_size_end ? 0 : last.end - last.start, next_start);
  return {};
}

bool IoThreadRunner::DecideAfterBlock(const ReadResult& result) {
  // Decided under the job lock in this order: no paper in continuous mode, user cancel, nothing
  // remaining, a failed read, then a page released by the consumers.
  std::lock_guard lock(job_.JobLock);
  if (config_.continuous && (adf_status_ & 1) == 0) {
    LogMessage(1, "IOThread: Continuous scan no paper");
    return true;
  }
  if (job_.CancelRequested) {
    cancel_mark_ = true;
    LogMessage(1, "IOThread: Remaining size=%" PRId64 " *User Cancel", static_cast<std::int64_t>(remaining_));
    return true;
  }
  if (remaining_ == 0) {
    LogMessage(1, "IOThread: Remaining size=0");
    return true;
  }
  if (result.failed) {
    cancel_mark_ = true;
    if (result.error == kErrorAborted) {
      LogMessage(1, "IOThread: *user press HW cancel");
    } else {
      LogMessage(1, "IOThread: *IoErrorCancel");
      io_error_cancel_ = true;
    }
    LogMessage(1, "IOThread: Remaining size=%" PRId64 " *IoErrorCancel", static_cast<std::int64_t>(remaining_));
    return true;
  }
  if (job_.ReleasedPageCount != 0) {
    // When each side is a page, released pages are turned into sheets, rounding up: 3 pages gives
    // 2 sheets. The count is reset whether or not it matches sheet_.
    const int released = config_.pages_per_side ? (job_.ReleasedPageCount + 1) / 2 : job_.ReleasedPageCount;
    job_.ReleasedPageCount = 0;
    // Reading stops once the consumers have released the sheet now being read.
    if (released == sheet_) {
      LogMessage(1, "IOThread: AP end current scanning page (page %d)", sheet_);
      return true;
    }
  }
  return false;
}

}  // namespace pw::engine
