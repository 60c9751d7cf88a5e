// Taking the next job packet off pipes.front.read.
#include "reader/take_packet.h"

#include <cstring>

#include "debug_log/debug_log.h"
#include "reader/packet_steps.h"
#include "scan/scan_job_state.h"
#include "tagged_data/jpeg_tables.h"

namespace pw::engine {

namespace {

// Three 32-bit values, then the luminance and chrominance quantisation tables.
bool ConsumeJpegInformation(Pipe& pipe, ReaderState& reader) {
  // kJpegInfoSize: 12 bytes of values, then two tables of kQuantisationSize each, as the offsets
  // below read them.
  std::uint8_t data[kJpegInfoSize];
  if (!pipe.Read(kJpegInfoSize, data)) return false;
  for (std::size_t i = 0; i < reader.jpeg_results.size(); ++i) {
    std::memcpy(&reader.jpeg_results[i], data + 4 * i, 4);
  }
  // The tables are kept outside the job for whoever writes the JPEG output later.
  tagged_data::JpegTables& tables = tagged_data::KeptJpegTables();
  std::memcpy(tables.luminance_quantisation.data(), data + 12, tagged_data::kQuantisationSize);
  std::memcpy(tables.chrominance_quantisation.data(), data + 12 + tagged_data::kQuantisationSize,
              tagged_data::kQuantisationSize);
  return true;
}

}  // namespace

bool TakePacket(ScanJobState& job, JobPacket& packet) {
  ReaderState& reader = job.reader;
  Pipe* pipe = job.pipes.front.read;
  // A missing front pipe counts the same as a failed read.
  if (pipe == nullptr || !pipe->Read(kPacketSize, &packet)) {
    SetStatusPair(kPairPipeFailed);
    return false;
  }
  LogMessage(1, " Get Packet type=%d ", static_cast<int>(packet.type));
  LogMessage(1, " Get Packet dwSize=%d ", static_cast<int>(packet.dwSize));
  LogMessage(1, " Get Packet bADFStatus=%d ", packet.bADFStatus);
  LogMessage(1, " Get Packet dwStatusLong=%d ", static_cast<int>(packet.dwStatusLong));
  LogMessage(1, " Get Packet dwMessageStatusLong=%d ", static_cast<int>(packet.dwMessageStatusLong));
  // Only a non-zero message is recorded, so a later quiet packet does not clear a message not yet
  // reported.
  if (packet.dwMessageStatus != 0) {
    reader.message_status = packet.dwMessageStatus;
    reader.message_error = packet.dwMessageStatusLong;
  }
  // NoteBoundaries compares this pair to find page beginnings and ends.
  reader.previous_type = reader.current_type;
  reader.current_type = packet.type;
  // Any new packet means the page is not at its end, even a page-end packet, whose step sets the
  // flag again.
  reader.page_ended = false;
  // Fill copies exactly this many bytes before it asks for another step.
  reader.pending = packet.dwSize;
  reader.adf_status = packet.bADFStatus;
  if (IsType(packet, PacketType::kJpegInfo)) {
    // Whatever size the packet announces, its data is the fixed record.
    reader.pending = 0;
    if (!ConsumeJpegInformation(*pipe, reader)) {
      SetStatusPair(kPairPipeFailed);
      return false;
    }
  }
  return true;
}

}  // namespace pw::engine
