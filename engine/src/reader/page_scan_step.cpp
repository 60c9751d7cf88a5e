// GetImageToBufferPageScan: the packet step of a page-scan job, with the separate rear page of a duplex sheet.
#include "debug_log/debug_log.h"
#include "reader/packet_steps.h"
#include "reader/take_packet.h"
#include "scan/scan_job_state.h"

namespace pw::engine {

namespace {

// The long error value of the multifeed pair, matched against both a packet's message and its
// failure status.
constexpr std::uint32_t kMultifeedError = kPairMultifeed.error;

constexpr auto kImageType = static_cast<std::uint32_t>(PacketType::kImage);
constexpr auto kPageEndType = static_cast<std::uint32_t>(PacketType::kPageEnd);

// The sides of this duplex job come as two pages: the front page, then the
// rear page out of pipes.rear.read.
bool SeparateSides(const ScanJobState& job) {
  // Feeder duplex with unpaired sides: the rear page comes as its own page after the front page's
  // end.
  return job.IOScanParameter.ScanMethod == pw5150::kScanMethodFeederDuplex && !job.PairedSides;
}

void RecordForward(ReaderState& reader, bool as_message, const JobPacket& packet) {
  reader.forward_pending = true;
  reader.forward_as_message = as_message;
  reader.forward_position = reader.front_page_bytes + packet.dwSize;
  reader.forward_second_delivery = false;
}

// State 0: a packet of the front (or only) page.
bool TakeFrontPacket(ScanJobState& job) {
  ReaderState& reader = job.reader;
  JobPacket packet{};
  if (!TakePacket(job, packet)) return false;
  bool failed = packet.dwStatus != 0;
  if (SeparateSides(job)) {
    const std::uint32_t policy = reader.duplex_multifeed_policy;
    // TakePacket has already stored this message as the front's. Policy 2 forwards it and leaves
    // it on the front page too. Policy 1 forwards it and clears it from the front. Any other
    // policy leaves it on the front only.
    if (packet.dwMessageStatus != 0 && packet.dwMessageStatusLong == kMultifeedError) {
      if (policy == 2) {
        RecordForward(reader, true, packet);
        LogMessage(1, " Get Multi Feed Message: Forward multi feed message to rear");
      } else if (policy == 1) {
        RecordForward(reader, true, packet);
        LogMessage(1, " Get Multi Feed Message: Forward multi feed message to rear");
        reader.message_status = 0;
        reader.message_error = 0;
        LogMessage(1, " Get Multi Feed Message: Reset front message");
      }
    }
    // Under policy 1, a multifeed failure is passed to the rear page as a status, and the front
    // page carries on as if nothing failed.
    if (failed && packet.dwStatusLong == kMultifeedError && policy == 1) {
      RecordForward(reader, false, packet);
      LogMessage(1, " Get Multi Feed error : Forward multi feed error to rear");
      failed = false;
    }
    // A JPEG information packet's data was consumed by TakePacket and is not counted. Every other
    // packet's size adds to what the rear page will deliver.
    if (!IsType(packet, PacketType::kJpegInfo)) reader.front_page_bytes += packet.dwSize;
  }
  // Any failure not forwarded sets the status pair and stops the read. The step stays in
  // kTakingPackets.
  if (failed) {
    SetStatusPair({packet.dwStatus, packet.dwStatusLong});
    return false;
  }
  if (IsType(packet, PacketType::kPageEnd)) {
    reader.page_state = ReadStep::kPageEnded;
    job.pipes.front.read->DecreasePageCount();
  }
  return true;
}

// kRearPage: the rear page's bytes wait in pipes.rear.read, as many as the front page had.
bool DeliverRearPage(ScanJobState& job) {
  ReaderState& reader = job.reader;
  // From here Fill copies from the rear pipe through reader.front, and no second pipe is read
  // alongside it.
  reader.front = job.pipes.rear.read;
  reader.rear = nullptr;
  // Both paths into this state leave current_type as the page-end type. The pair therefore reads
  // page end then image, and NoteBoundaries flags a page beginning.
  reader.previous_type = reader.current_type;
  reader.current_type = kImageType;
  if (!reader.forward_pending) {
    reader.pending = static_cast<std::uint32_t>(reader.front_page_bytes);
    reader.front_page_bytes = 0;
    reader.page_state = ReadStep::kRearPageEnded;
    return true;
  }
  // First visit with a forward: deliver up to the multifeed point. For example, a total of 10000
  // with a position of 6144 gives 6144 pending now and 3856 later. The state stays kRearPage, so
  // the next empty-pending call returns here.
  if (!reader.forward_second_delivery) {
    // Up to the byte where the front page met the multifeed.
    const std::uint64_t first = std::min(reader.forward_position, reader.front_page_bytes);
    reader.pending = static_cast<std::uint32_t>(first);
    reader.front_page_bytes -= first;
    reader.forward_second_delivery = true;
    LogMessage(1, " Raise Forwarded message/status (1st time) : Not send error");
    return true;
  }
  // Second visit: the rest of the bytes. The state stays kRearPage, so a third visit finds no
  // forward and a zero total, hands 0 pending and moves on to kRearPageEnded.
  reader.pending = static_cast<std::uint32_t>(reader.front_page_bytes);
  reader.front_page_bytes = 0;
  reader.forward_pending = false;
  reader.forward_second_delivery = false;
  // A message lets this buffer fill. Run then turns the message into the pending pair and returns
  // 0.
  if (reader.forward_as_message) {
    reader.message_status = kPairMultifeed.status;
    reader.message_error = kPairMultifeed.error;
    LogMessage(1, " Raise forwarded message (2nd time) : set message");
    return true;
  }
  SetStatusPair(kPairMultifeed);
  LogMessage(1, " Raise forwarded status (2nd time) : set status");
  return false;
}

}  // namespace

// One step per call. Fill calls it whenever nothing is pending. The steps run from kTakingPackets
// to kPageEnded, then through kRearPage and kRearPageEnded for separate sides, and back to
// kTakingPackets.
bool GetImageToBufferPageScan(ScanJobState& job) {
  ReaderState& reader = job.reader;
  LogMessage(1, "=>GetImageToBufferPageScan");
  bool ok = true;
  switch (reader.page_state) {
    case ReadStep::kTakingPackets:
      ok = TakeFrontPacket(job);
      break;
    // Sets the types from image to page end, which makes NoteBoundaries flag the page's end.
    // page_ended makes Fill pad the rest of the buffer.
    case ReadStep::kPageEnded:
      reader.pending = 0;
      reader.previous_type = kImageType;
      reader.current_type = kPageEndType;
      reader.page_ended = true;
      reader.page_state = SeparateSides(job) ? ReadStep::kRearPage : ReadStep::kTakingPackets;
      break;
    case ReadStep::kRearPage:
      ok = DeliverRearPage(job);
      break;
    case ReadStep::kRearPageEnded:
      reader.previous_type = kImageType;
      reader.current_type = kPageEndType;
      reader.pending = 0;
      reader.page_ended = true;
      reader.page_state = ReadStep::kTakingPackets;
      break;
    default:
      // A state no step leads to: start over with the next packet.
      reader.page_state = ReadStep::kTakingPackets;
      ok = TakeFrontPacket(job);
      break;
  }
  LogMessage(1, "<=GetImageToBufferPageScan Ret=%d", ok ? 1 : 0);
  return ok;
}

}  // namespace pw::engine
