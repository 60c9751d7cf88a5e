// The I/O thread's end of a sheet: the reason, RELEASE UNIT, MEDIA CHECK, the skew angle and the sheet's last packets.
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "debug_log/debug_log.h"
#include "device_session/engine_state.h"
#include "model/capabilities.h"
#include "model/scanner.h"
#include "status/status_table.h"
#include "tagged_data/jpeg_tables.h"
#include "tagged_data/skew_queue.h"
#include "threads/io_thread_runner.h"
#include "transport/data_types.h"
#include "transport/io_object.h"

namespace pw::engine {

namespace {

constexpr std::uint32_t kCancelStatus = 159;

}  // namespace

// Gives the RELEASE UNIT link value, read under JobLock. It is 0 when the model has the
// no-release-link capability. It is 1 for a cancel not caused by an I/O error, or in preview. It
// is 0 otherwise.
std::uint8_t IoThreadRunner::ReleaseLink() {
  if (Cap(kCapabilityNoReleaseLink)) return 0;
  std::lock_guard lock(job_.JobLock);
  if (cancel_mark_ && !io_error_cancel_) return 1;
  return config_.preview ? 1 : 0;
}

// Skipped unless the inquiry bit is set. A failed read fails the stage only for continuous scans;
// otherwise it is logged and the sheet goes on. A full queue drops the entry with a log line.
void IoThreadRunner::ReadSkewAngle(bool continuous) {
  if (!Inquiry(157, 0x08)) return;
  std::lock_guard lock(job_.JobLock);
  LogMessage(1, continuous ? "IOThread: Continuous scan Get skew angle" : "IOThread: Get skew angle");
  tagged_data::SkewEntry entry{};
  if (!io_.Read(entry.data(), entry.size(), data_type::kCalibrationPresence, 4, 0)) {
    LogMessage(1, "IOThread: read skew angle error");
    if (continuous) Fail();
    return;
  }
  if (!tagged_data::KeptSkewQueue().Push(entry)) {
    LogMessage(1, continuous ? "IOThread: SkewAngle buffer full" : "IOThread: Skew Angle buffer full");
  }
}

// Layout: bytes 4–7 hold the page length as a 32-bit value in host byte order, then from byte 12
// the luminance and then chrominance tables; everything else stays zero.
void IoThreadRunner::WriteJpegInformation() {
  // The USB transport keeps no results of its own for a JPEG page: the length
  // read is the compressed length, the other two values are 0.
  std::uint8_t data[kJpegInfoSize] = {};
  const auto length = static_cast<std::uint32_t>(page_bytes_);
  std::memcpy(data + 4, &length, sizeof length);
  const tagged_data::JpegTables& tables = tagged_data::KeptJpegTables();
  std::memcpy(data + 12, tables.luminance_quantisation.data(), tagged_data::kQuantisationSize);
  std::memcpy(data + 12 + tagged_data::kQuantisationSize, tables.chrominance_quantisation.data(),
              tagged_data::kQuantisationSize);
  JobPacket packet = Packet(PacketType::kJpegInfo);
  packet.dwSize = kJpegInfoSize;
  writer_.Write(packet, data, nullptr);
}

// The first matching branch gives the reason, and the job continues only when none matches. For
// example, a multifeed on a job set to continue through multifeeds skips that branch.
bool IoThreadRunner::EndSheet(bool second_pass) {
  stage_ = 3;
  const ScanParameter& p = job_.IOScanParameter;
  const bool first_pass = config_.two_passes && !second_pass;
  char reason[64] = "?";
  bool continues = false;
  if (!config_.adf) {
    std::snprintf(reason, sizeof reason, "Not ADF mode");
  } else if (!config_.continue_on_multifeed && multifeed_flag_) {
    std::snprintf(reason, sizeof reason, "Stop for Multi feed");
    MarkSheetFailed(kErrorMultifeed);
  } else if (!config_.continue_on_skew && skew_flag_) {
    std::snprintf(reason, sizeof reason, "Stop for Skew error");
    MarkSheetFailed(kErrorSkew);
  } else if (sheet_failed_) {
    std::snprintf(reason, sizeof reason, "Have Error (Endorser error=%d)", static_cast<int>(io_.GetEndorserError()));
  } else if (cancel_mark_) {
    std::snprintf(reason, sizeof reason, "(User/IoError) Cancel");
  } else if (p.EnableBatchScan == 0 && (!config_.two_passes || second_pass)) {
    std::snprintf(reason, sizeof reason, "single page mode");
  } else if (config_.preview) {
    std::snprintf(reason, sizeof reason, "preview mode");
  } else if (config_.sheet_cap != 0 && static_cast<std::uint32_t>(sheet_) == config_.sheet_cap) {
    std::snprintf(reason, sizeof reason, "till max scan count");
  } else if (config_.continuous) {
    std::snprintf(reason, sizeof reason, "Continuous scan end job");
  } else {
    continues = true;
  }

  // The paper stays in the device, with no RELEASE UNIT or MEDIA CHECK, in two cases. One is a
  // continuing continuous scan on a model with both capabilities. The other is after the first
  // pass of a two-pass job with duplex format 5.
  const bool paper_stays = continues && ((config_.continuous && Cap(kCapabilityContinuousScan) && Cap(kCapabilitySheetInPlace)) ||
                                         (config_.two_passes && config_.duplex_format == 5 && first_pass));
  bool job_ends = !continues;
  if (!paper_stays) {
    const std::uint8_t link = ReleaseLink();
    LogMessage(1, "IOThread: Release unit Control link = %d", link);
    // A failed release goes to TakeMessageFailure, which may end the job through job_ends.
    if (!io_.ReleaseUnit(link)) {
      TakeMessageFailure(io_.error(), "IOThread: Get multi feed in Release unit", "IOThread: Get skew in Release unit",
                         job_ends);
    }
    // Cleared after every full sheet, so the status the next packets carry comes only from this
    // sheet's MEDIA CHECK.
    if (!first_pass) adf_status_ = 0;
    // MEDIA CHECK runs after every released sheet on models with the end-every-sheet capability.
    // Otherwise it runs only between full sheets of a job that goes on.
    if (Cap(kCapabilityEndEverySheet) || (!first_pass && !job_ends)) {
      if (!io_.MediaCheck(0, 1, &adf_status_)) {
        LogMessage(1, "IOThread: Get error in Media Check");
        TakeMessageFailure(io_.error(), "IOThread: Get multi feed in Media Check", "IOThread: Get skew in Media Check",
                           job_ends);
      }
    }
  }
  // The skew angle is read whether or not the paper stayed or the job ends.
  ReadSkewAngle(false);

  if (sheet_failed_) {
    std::snprintf(reason, sizeof reason, "Have Error (After Release/MediaCheck)");
    job_ends = true;
  } else if (!job_ends && !first_pass && (adf_status_ & 1) == 0) {
    std::snprintf(reason, sizeof reason, "No paper in ADF");
    job_ends = true;
  }
  if (job_ends) LogMessage(1, "IOTHREAD: Do End Job , Reason=%s", reason);

  // Only a cancel not caused by an I/O error gets its own aborted image packet. It is marked last
  // when the job ends here.
  if (cancel_mark_ && !io_error_cancel_) {
    JobPacket cancel = Packet(PacketType::kImage);
    cancel.dwStatus = kCancelStatus;
    cancel.dwStatusLong = kErrorAborted;
    cancel.bLast = job_ends ? 1 : 0;
    writer_.Write(cancel, nullptr, nullptr);
  }
  // Skipped when reading already wrote this sheet's page end.
  if (!page_end_mark_) writer_.WritePageEnd(Packet(PacketType::kPageEnd));

  JobPacket release = Packet(PacketType::kReleaseUnit);
  release.bLast = job_ends ? 1 : 0;
  TakePending(release);
  // A multifeed or skew the job does not continue through overrides the stored error pair. A
  // tolerated one goes into the message fields instead, replacing any pending message TakePending
  // put there.
  if (sheet_failed_) {
    StatusPair status{StatusForError(sheet_error_), sheet_error_};
    if (multifeed_flag_ && !config_.continue_on_multifeed) {
      status = kPairMultifeed;
    } else if (skew_flag_ && !config_.continue_on_skew) {
      status = kPairSkew;
    }
    release.dwStatus = status.status;
    release.dwStatusLong = status.error;
  } else if (multifeed_flag_ && config_.continue_on_multifeed) {
    release.dwMessageStatus = kPairMultifeed.status;
    release.dwMessageStatusLong = kPairMultifeed.error;
  } else if (skew_flag_ && config_.continue_on_skew) {
    release.dwMessageStatus = kPairSkew.status;
    release.dwMessageStatusLong = kPairSkew.error;
  }
  writer_.Write(release, nullptr, nullptr);
  return job_ends;
}

}  // namespace pw::engine
