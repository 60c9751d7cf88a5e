// Packets and data through the pipes.
#include "job/packet_stream.h"

#include "debug_log/debug_log.h"
#include "pipe/pipe.h"

namespace pw::engine {

bool ReadPacket(Pipe& pipe, JobPacket& packet) {
  // Cleared first, so a short read leaves no field from an earlier packet.
  packet = JobPacket{};
  return pipe.Read(kPacketSize, &packet);
}

bool DiscardBytes(Pipe* pipe, std::uint32_t size) {
  if (!pipe || size == 0) return true;
  // A null buffer makes the read consume size bytes without keeping them; its success is the
  // caller's.
  return pipe->Read(size, nullptr);
}

bool WriteLastReleaseUnit(Pipe& pipe) {
  JobPacket packet = MakePacket(PacketType::kReleaseUnit);
  // bLast = 1 is what ends DrainFrontSheet's wait and the cancel drain in EndRearPage.
  packet.bLast = 1;
  return pipe.Write(kPacketSize, &packet);
}

void LogPacket(const JobPacket& packet) {
  LogMessage(1, " Get Packet type=%d ", static_cast<int>(packet.type));
  LogMessage(1, " Get Packet dwSize=%d ", static_cast<int>(packet.dwSize));
  LogMessage(1, " Get Packet bADFStatus=%d ", packet.bADFStatus);
  LogMessage(1, " Get Packet dwStatusLong=%d ", static_cast<int>(packet.dwStatusLong));
  LogMessage(1, " Get Packet dwMessageStatusLong=%d ", static_cast<int>(packet.dwMessageStatusLong));
}

}  // namespace pw::engine
