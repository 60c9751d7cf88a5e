// GetImageToBufferContinuousScan: the packet step of a continuous-scan job, whose pages follow each other without StartPage.
#include <cstring>

#include "debug_log/debug_log.h"
#include "reader/micr_log.h"
#include "reader/packet_steps.h"
#include "reader/take_packet.h"
#include "scan/scan_job_state.h"

namespace pw::engine {

namespace {

bool ConsumeMicr(ScanJobState& job) {
  ReaderState& reader = job.reader;
  if (!job.FrontReadPipe->Read(kMicrRecordSize, reader.micr_record.data()) ||
      !job.FrontReadPipe->Read(kMicrDataSize, reader.micr_data.data())) {
    SetStatusPair(kPairPipeFailed);
    return false;
  }
  reader.pending = 0;
  LogMicrData(reader.micr_record.data(), reader.micr_data.data());
  return true;
}

}  // namespace

bool GetImageToBufferContinuousScan(ScanJobState& job) {
  ReaderState& reader = job.reader;
  LogMessage(1, "=>GetImageToBufferContinuousScan");
  LogMessage(1, "  Continous mode, entry stage=%d", reader.page_state);
  JobPacket packet{};
  bool ok = TakePacket(job, packet);
  if (ok && packet.dwStatus != 0) {
    SetStatusPair({packet.dwStatus, packet.dwStatusLong});
    ok = false;
  }
  // A MICR record follows a page end, so it can meet any state; its bytes are
  // never image bytes.
  if (ok && IsType(packet, PacketType::kMicr)) ok = ConsumeMicr(job);
  if (ok) {
    switch (reader.page_state) {
      case 0:
        if (IsType(packet, PacketType::kPageEnd)) {
          job.LastADFStatus = packet.bADFStatus;
          reader.page_state = 1;
          job.FrontReadPipe->DecreasePageCount();
        } else if (!IsType(packet, PacketType::kImage) && !IsType(packet, PacketType::kJpegInfo) &&
                   !IsType(packet, PacketType::kMicr)) {
          LogMessage(1, "  [Error] Continous image to %d Packet Type", static_cast<int>(packet.type));
        }
        break;
      case 1:
        reader.page_state = reader.next_page_after_one_read ? 3 : 2;
        break;
      case 2:
        reader.page_state = IsType(packet, PacketType::kImage) ? 3 : 0;
        break;
      default:
        reader.page_state = 0;
        break;
    }
  }
  LogMessage(1, "  Continous mode, exit stage=%d", reader.page_state);
  LogMessage(1, "<=GetImageToBufferContinuousScan Ret=%d", ok ? 1 : 0);
  return ok;
}

}  // namespace pw::engine
