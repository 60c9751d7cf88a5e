// EndPage: drains what is left of the page, takes the sheet's release unit, forwards a front-side multifeed or skew to the rear page, and decides whether the job goes on.
#include <array>
#include <cctype>
#include <cstdio>
#include <mutex>

#include "debug_log/debug_log.h"
#include "job/packet_stream.h"
#include "pipe/pipe.h"
#include "reader/reader.h"
#include "scan/job_control.h"
#include "scan/scan_job_state.h"
#include "status/status_pair.h"
#include "transport/transport_errors.h"

namespace pw::engine {

namespace {

// These codes are the status halves of the multifeed and skew pairs. A front-sheet message equal
// to one of them selects a forwarding branch in DecideSeparateSides, or a page warning in a
// simplex job.
constexpr std::uint32_t kMessageMultifeed = kPairMultifeed.status;
constexpr std::uint32_t kMessageSkew = kPairSkew.status;
// The whole pair, status and error, is what ForwardToRear stores and EndRearPage raises again on
// the rear page.
constexpr StatusPair kForwardedMultifeed = kPairMultifeed;
constexpr StatusPair kForwardedSkew = kPairSkew;

// Only bit 0 is tested, so 0x01 and 0x03 both count as paper present.
bool PaperPresent(std::uint8_t adf_status) { return adf_status & 0x01; }

// Logs the data 16 bytes to a row: hex first, then the same bytes as characters, with each
// non-alphanumeric byte shown as a dot. Row indexing reaches data[row + 15], so the loop relies on
// kMicrDataSize being a multiple of 16.
void DumpMicr(const std::array<std::uint8_t, kMicrDataSize>& data) {
  LogMessage(1, "Dump micr data");
  for (std::size_t row = 0; row < data.size(); row += 16) {
    // 16 "XX " triples (48 chars), 16 characters and the terminator: 65 bytes exactly.
    char line[16 * 3 + 16 + 1];
    int at = 0;
    // Each call writes three characters, so at runs 0, 3, … 48 before the character column starts
    // at index 48.
    for (std::size_t i = 0; i < 16; ++i) at += std::snprintf(line + at, sizeof line - at, "%02X ", data[row + i]);
    for (std::size_t i = 0; i < 16; ++i) {
      const unsigned char c = data[row + i];
      line[at++] = std::isalnum(c) ? static_cast<char>(c) : '.';
    }
    line[at] = '\0';
    LogMessage(1, "%s", line);
  }
}

// What the packets of one sheet said.
struct SheetOutcome {
  bool failed = false;
  std::uint32_t message = 0;  // status byte of the last message, 0 = none
  std::uint8_t adf_status = 0;
  // Set when a read or discard failed mid-sheet; the other fields then hold only what was taken
  // before the failure.
  bool pipe_failed = false;
};

// A hard status wins: when dwStatus is non-zero it becomes the status pair, and that packet's
// message fields are ignored. Otherwise a non-zero message becomes the pending pair. A later
// packet overwrites outcome.message, so the last message of the sheet is the one kept. A null
// message_log skips only the log line.
void TakeStatus(const JobPacket& packet, SheetOutcome& outcome, const char* status_log, const char* message_log) {
  if (packet.dwStatus != 0) {
    SetStatusPair({packet.dwStatus, packet.dwStatusLong});
    outcome.failed = true;
    LogMessage(1, status_log, static_cast<int>(packet.dwStatus));
  } else if (packet.dwMessageStatus != 0) {
    SetPendingPair({packet.dwMessageStatus, packet.dwMessageStatusLong});
    outcome.message = packet.dwMessageStatus;
    if (message_log) LogMessage(1, message_log, static_cast<int>(packet.dwMessageStatus));
  }
}

// The MICR packet is followed in the pipe by a record and then the data, and both must be read in
// that order before the next packet header. A short read of either returns false before anything
// is stored.
bool ReadMicrPacket(ScanJobState& job, Pipe& pipe) {
  std::array<std::uint8_t, kMicrRecordSize> record{};
  std::array<std::uint8_t, kMicrDataSize> data{};
  if (!pipe.Read(kMicrRecordSize, record.data()) || !pipe.Read(kMicrDataSize, data.data())) return false;
  StoreMicrData(job, record.data(), data.data());
  // Builds a little-endian 32-bit value from four record bytes; e.g. bytes 01 02 00 00 give 1 +
  // 2·256 = 513. The top byte is widened to uint32 before its 24-bit shift.
  const auto word = [&](std::size_t at) {
    return static_cast<int>(record[at] | record[at + 1] << 8 | record[at + 2] << 16 |
                            static_cast<std::uint32_t>(record[at + 3]) << 24);
  };
  LogMessage(1, "AP get micr data ");
  LogMessage(1, "RecordNo=%d", word(0));
  LogMessage(1, "FontType=%d", word(4));
  // The hex dump is only built at debug level 1 or above; the two fields above are logged either
  // way.
  if (DebugLevel() >= 1) DumpMicr(data);
  return true;
}

// Step 3: the packets up to and including the sheet's release unit.
SheetOutcome DrainFrontSheet(ScanJobState& job, int& result) {
  SheetOutcome outcome;
  Pipe& front = *job.pipes.front.read;
  for (;;) {
    // Cancel is sampled once per packet before the read, so a cancel arriving mid-sheet changes
    // how every later packet in this loop is handled.
    const bool cancel = IsCancelRequested();
    JobPacket packet;
    if (!ReadPacket(front, packet)) {
      outcome.pipe_failed = true;
      return outcome;
    }
    LogPacket(packet);
    // Without a cancel, the first release unit ends the sheet. Under a cancel only the last one
    // (bLast == 1) does. Earlier release units fall through and have their payload discarded
    // below, like any other packet.
    if (IsType(packet, PacketType::kReleaseUnit) && (!cancel || packet.bLast == 1)) {
      outcome.adf_status = packet.bADFStatus;
      TakeStatus(packet, outcome, "  EndPage release unit packet get status %d.", nullptr);
      if (outcome.failed) result = 0;
      // bLast == 1 means the I/O thread sends no further sheet; clearing ThreadScanning makes
      // EndFrontPage and EndRearPage end the job.
      job.ThreadScanning = packet.bLast == 0;
      return outcome;
    }
    if (IsType(packet, PacketType::kMicr)) {
      // The MICR payload is consumed by ReadMicrPacket itself, hence the continue past the discard
      // below.
      if (!ReadMicrPacket(job, front)) {
        outcome.pipe_failed = true;
        return outcome;
      }
      continue;
    }
    if (IsType(packet, PacketType::kImage)) {
      TakeStatus(packet, outcome, "  EndPage ImagePacket before ReleaseUnit packet get status %d.",
                 "  EndPage: ImagePacket before ReleaseUnit packet get message %d.");
      if (outcome.failed) result = 0;
      // Front image bytes are counted only for separate-side duplex without a cancel, before those
      // bytes are dropped below.
      if (job.TwoSided && !job.PairedSides && !cancel) AddFrontPageBytes(job, packet.dwSize);
    } else if (IsType(packet, PacketType::kPageEnd)) {
      front.DecreasePageCount();
    }
    // Every payload not consumed above is dropped from the front pipe.
    bool ok = DiscardBytes(&front, packet.dwSize);
    // With paired sides or a cancel, the rear pipe carries a payload of the same size for each
    // packet, and it is dropped in step to keep the two pipes aligned. The rear discard runs even
    // when the front one failed, and either failure counts.
    if (job.TwoSided && packet.dwSize > 0 && (cancel || job.PairedSides)) {
      ok = DiscardBytes(job.pipes.rear.read, packet.dwSize) && ok;
    }
    if (!ok) {
      outcome.pipe_failed = true;
      return outcome;
    }
  }
}

// Stored for the next EndRearPage: raised there as a pending message when as_message is true,
// otherwise as a hard status that makes the rear page return 0.
void ForwardToRear(ScanJobState& job, bool as_message, StatusPair pair) {
  job.ForwardPending = true;
  job.ForwardAsMessage = as_message;
  job.ForwardStatus = pair.status;
  job.ForwardError = pair.error;
}

// Step 4 for a two-sided job whose sides come as separate pages.
int DecideSeparateSides(ScanJobState& job, const SheetOutcome& outcome, int result) {
  // For a hard multifeed, only policy 1 forwards, and any other value ends the job. For a
  // multifeed message, 0 warns on the front page only, 2 warns on the front and forwards, and any
  // other value forwards and clears the front warning.
  const std::uint32_t policy = job.DuplexMultifeedPolicy;
  if (outcome.failed && LastError() == kErrorMultifeed) {
    if (policy != 1) {
      job.APJobWorking = false;
      return 0;
    }
    LogMessage(1, "  duplex multi-feed: forward to rear page. (status)");
    job.RearPagePending = true;
    job.RearADFStatus = outcome.adf_status;
    ForwardToRear(job, false, kForwardedMultifeed);
    // The failure now belongs to the rear page; left here it would stop the
    // rear page's reads before they start.
    ClearLastStatus();
    // Returns 1 even though DrainFrontSheet set result to 0 when it took the failure: the front
    // page reports success and the rear page reports the multifeed.
    return 1;
  }
  if (outcome.message == kMessageMultifeed) {
    job.RearPagePending = true;
    job.RearADFStatus = outcome.adf_status;
    if (policy == 0) {
      job.PageWarning = true;
    } else if (policy == 2) {
      job.PageWarning = true;
      LogMessage(1, "  duplex multi-feed: forward to rear page. (message)");
    } else {
      job.PageWarning = false;
      LogMessage(1, "  duplex multi-feed: forward to rear page. (message) Reset front page message.");
    }
    if (policy != 0) ForwardToRear(job, true, kForwardedMultifeed);
    return result;
  }
  if (outcome.message == kMessageSkew) {
    job.RearPagePending = true;
    job.RearADFStatus = outcome.adf_status;
    job.PageWarning = false;
    LogMessage(1, "  duplex skew: forward to rear page. (message) Reset front page message.");
    ForwardToRear(job, true, kForwardedSkew);
    return result;
  }
  // Any other recorded status ends the job. With none, the rear page is still due with the front
  // sheet's feeder status.
  if (LastStatus() != 0) {
    job.APJobWorking = false;
    return 0;
  }
  job.RearPagePending = true;
  job.RearADFStatus = outcome.adf_status;
  return result;
}

int EndFrontPage(ScanJobState& job) {
  int result = 1;
  if (!job.ThreadScanning || !job.pipes.front.read) {
    // The I/O thread has already ended the job: no release unit will come and
    // no further sheet either, so the job ends here with what was recorded.
    LogMessage(1, "  EndPage: scan thread already stopped, end job.");
    ReadScanWithdrawBuffer(job);
    job.APJobWorking = false;
    // 0 when a status was recorded, 1 otherwise.
    return LastStatus() != 0 ? 0 : 1;
  }
  LogMessage(1, "  EndPage withdraw image data in pipe.");
  ReadScanWithdrawBuffer(job);
  LogMessage(1, "  EndPage wait release unit packet.");
  {
    std::lock_guard lock(job.JobLock);
    // Copied under JobLock so no other holder of the lock sees the two counts mid-update.
    job.ReleasedPageCount = job.PageCount;
  }
  const SheetOutcome outcome = DrainFrontSheet(job, result);
  if (outcome.pipe_failed) {
    // A broken pipe replaces whatever status the packets carried and ends the job.
    SetStatusPair(kPairPipeFailed);
    job.APJobWorking = false;
    return 0;
  }
  job.LastADFStatus = outcome.adf_status;
  // In a simplex job a multifeed or skew message becomes a page warning, which makes StopScan
  // return 0; any other message only stays pending.
  if (!job.TwoSided && outcome.message != 0) {
    if (outcome.message == kMessageMultifeed) LogMessage(1, "  simplex multi-feed (status)");
    if (outcome.message == kMessageSkew) LogMessage(1, "  simplex skew (status)");
    if (outcome.message == kMessageMultifeed || outcome.message == kMessageSkew) job.PageWarning = true;
  }
  const bool cancel = IsCancelRequested();
  // Simplex, paired-side and cancelled jobs finish the sheet here; only separate-side duplex goes
  // on to the rear-page decision.
  if (!job.TwoSided || job.PairedSides || cancel) {
    // An I/O thread that said this was the last sheet sends no further one.
    const bool goes_on = PaperPresent(outcome.adf_status) && !cancel && LastStatus() == 0 && job.ThreadScanning;
    if (!goes_on) job.APJobWorking = false;
    return result;
  }
  return DecideSeparateSides(job, outcome, result);
}

int EndRearPage(ScanJobState& job) {
  int result = 1;
  LogMessage(1, "  EndPage rear page.");
  LogMessage(1, "  EndPage withdraw rear image data in pipe.");
  ReadScanWithdrawBuffer(job);
  // Cleared first, so the next EndPage starts a new front page whatever happens below.
  job.RearPagePending = false;
  // The rear page reports the feeder status taken with the front sheet's release unit.
  job.LastADFStatus = job.RearADFStatus;
  if (IsCancelRequested()) {
    // Only a thread still running has a release unit left to send.
    if (job.ThreadScanning && job.pipes.front.read) {
      LogMessage(1, "  Cancel in rear Page wait release unit.");
      // Drains until the last release unit, a failed read or a failed discard. Front and rear
      // payloads are dropped in step, and a null rear pipe counts as a successful discard.
      for (;;) {
        JobPacket packet;
        if (!ReadPacket(*job.pipes.front.read, packet)) break;
        if (IsType(packet, PacketType::kReleaseUnit) && packet.bLast == 1) break;
        if (!DiscardBytes(job.pipes.front.read, packet.dwSize) || !DiscardBytes(job.pipes.rear.read, packet.dwSize)) {
          break;
        }
      }
    }
    // A cancel drops every status, including a forwarded one, and clears ThreadScanning so the
    // check below ends the job.
    ClearStatusPairs();
    job.ThreadScanning = false;
  } else if (job.ForwardPending) {
    if (job.ForwardAsMessage) {
      LogMessage(1, "  forward message(%d) in rear Page.", static_cast<int>(job.ForwardError));
      // A forwarded message leaves result at 1, but the page warning makes StopScan return 0.
      SetPendingPair({job.ForwardStatus, job.ForwardError});
      job.PageWarning = true;
    } else {
      LogMessage(1, "  forward satatus(%d) in rear Page.", static_cast<int>(job.ForwardError));
      // A forwarded hard status makes the rear page fail; the front page of the same sheet already
      // returned 1.
      SetStatusPair({job.ForwardStatus, job.ForwardError});
      result = 0;
    }
  }
  // The same end conditions as the front page, applied to the front sheet's feeder status.
  if (!PaperPresent(job.LastADFStatus) || IsCancelRequested() || LastStatus() != 0 || !job.ThreadScanning) {
    job.APJobWorking = false;
  }
  return result;
}

// Step 5: the job's page count.
void ApplyPageLimit(ScanJobState& job) {
  const ScanParameter& ap = job.APScanParameter;
  const ScanParameter& io = job.IOScanParameter;
  // In feeder duplex one sheet yields two pages, so without batch scan the job stops after 2
  // pages; otherwise it stops after 1.
  const int single_sheet_pages = ap.ScanMethod == pw5150::kScanMethodFeederDuplex ? 2 : 1;
  // A non-zero page limit in either record also stops the job. It is tested for equality, so the
  // check fires on the page that reaches the limit.
  const bool limit = (ap.byPagesThisJob != 0 && job.PageCount == ap.byPagesThisJob) ||
                     (io.byPagesThisJob != 0 && job.PageCount == io.byPagesThisJob) ||
                     (!ap.EnableBatchScan && job.PageCount >= single_sheet_pages);
  if (limit) job.APJobWorking = false;
}

}  // namespace

int EndPage() {
  LogMessage(1, "=>EndPage");
  ScanJobState& job = Job();
  int result = 1;
  // Continuous scan drains nothing here and skips the page limit. The job ends only when the last
  // feeder status shows no paper, a cancel is pending or a status is recorded.
  if (job.ContinuousScan) {
    if (!(PaperPresent(job.LastADFStatus) && !IsCancelRequested() && LastStatus() == 0)) job.APJobWorking = false;
  } else {
    // RearPagePending, set by DecideSeparateSides, sends the second call for a separate-side sheet
    // to the rear handler.
    result = job.RearPagePending ? EndRearPage(job) : EndFrontPage(job);
    ApplyPageLimit(job);
  }
  LogMessage(1, "<=EndPage Ret=%d", result);
  return result;
}

}  // namespace pw::engine
