// GetImageToBufferContinuousScan: the packet step of a continuous-scan job, whose pages follow each other without StartPage.
#include <cstring>

#include "debug_log/debug_log.h"
#include "reader/micr_log.h"
#include "reader/packet_steps.h"
#include "reader/take_packet.h"
#include "scan/scan_job_state.h"

namespace pw::engine {

namespace {

// Reads the MICR record and then its characters from the front pipe's read end. If either Read
// fails, which happens once a disk pipe transfer has failed, the pipe-failed status pair is set
// and the step fails.
bool ConsumeMicr(ScanJobState& job) {
  ReaderState& reader = job.reader;
  if (!job.pipes.front.read->Read(kMicrRecordSize, reader.micr_record.data()) ||
      !job.pipes.front.read->Read(kMicrDataSize, reader.micr_data.data())) {
    SetStatusPair(kPairPipeFailed);
    return false;
  }
  // Cleared only after both reads succeed; on a failed read it keeps its value.
  reader.pending = 0;
  LogMicrData(reader.micr_record.data(), reader.micr_data.data());
  return true;
}

}  // namespace

bool GetImageToBufferContinuousScan(ScanJobState& job) {
  ReaderState& reader = job.reader;
  LogMessage(1, "=>GetImageToBufferContinuousScan");
  LogMessage(1, "  Continous mode, entry stage=%d", static_cast<int>(reader.page_state));
  JobPacket packet{};
  bool ok = TakePacket(job, packet);
  // A packet with a nonzero status fails the step with that status pair and skips the state
  // switch.
  if (ok && packet.dwStatus != 0) {
    SetStatusPair({packet.dwStatus, packet.dwStatusLong});
    ok = false;
  }
  // A MICR record follows a page end, so it can meet any state; its bytes are
  // never image bytes.
  if (ok && IsType(packet, PacketType::kMicr)) ok = ConsumeMicr(job);
  if (ok) {
    // Trace: in kTakingPackets a page end gives kPageEnded. The next call gives kNextPageStarted
    // if next_page_after_one_read is set, otherwise kAwaitingImage. From kAwaitingImage, an image
    // packet gives kNextPageStarted and anything else gives kTakingPackets.
    switch (reader.page_state) {
      case ReadStep::kTakingPackets:
        if (IsType(packet, PacketType::kPageEnd)) {
          job.LastADFStatus = packet.bADFStatus;
          reader.page_state = ReadStep::kPageEnded;
          // A page end lowers the pipe's page count, and this may release a writer that waits in
          // WaitFreeAndPageCount.
          job.pipes.front.read->DecreasePageCount();
        } else if (!IsType(packet, PacketType::kImage) && !IsType(packet, PacketType::kJpegInfo) &&
                   !IsType(packet, PacketType::kMicr)) {
          LogMessage(1, "  [Error] Continous image to %d Packet Type", static_cast<int>(packet.type));
        }
        break;
      case ReadStep::kPageEnded:
        reader.page_state = reader.next_page_after_one_read ? ReadStep::kNextPageStarted : ReadStep::kAwaitingImage;
        break;
      case ReadStep::kAwaitingImage:
        reader.page_state = IsType(packet, PacketType::kImage) ? ReadStep::kNextPageStarted : ReadStep::kTakingPackets;
        break;
      // Every other state, kNextPageStarted included, goes back to taking packets.
      default:
        reader.page_state = ReadStep::kTakingPackets;
        break;
    }
  }
  LogMessage(1, "  Continous mode, exit stage=%d", static_cast<int>(reader.page_state));
  LogMessage(1, "<=GetImageToBufferContinuousScan Ret=%d", ok ? 1 : 0);
  return ok;
}

}  // namespace pw::engine
