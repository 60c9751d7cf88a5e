// Reads packets for the pass-on threads and keeps track of page boundaries.
#include "threads/packet_flow.h"

#include <algorithm>

#include "pipe/pipe.h"

namespace pw::engine {

// before_last_ takes the old type before last_ is updated, so PreviousWasImage then looks at the
// packet just before this one. Both start as page end, so the first packet read is never a
// boundary.
JobPacket PacketFlow::Next(bool& boundary) {
  JobPacket packet{};
  input_.Read(kPacketSize, &packet);
  before_last_ = last_;
  last_ = packet.type;
  boundary = IsType(packet, PacketType::kPageEnd) && PreviousWasImage();
  return packet;
}

// Without a caller buffer, a 4096-byte stack buffer is used; 10000 bytes then move as 4096, 4096
// and 1808.
void PacketFlow::Copy(std::uint32_t size, Pipe& output, std::uint8_t* buffer, std::uint32_t room) {
  std::uint8_t spare[4096];
  if (buffer == nullptr || room == 0) {
    buffer = spare;
    room = sizeof spare;
  }
  while (size > 0) {
    const std::uint32_t piece = std::min(size, room);
    input_.Read(piece, buffer);
    output.Write(piece, buffer);
    size -= piece;
  }
}

// Reading into a null buffer consumes the bytes without keeping them; a size of zero issues no
// read.
void PacketFlow::Drop(std::uint32_t size) {
  if (size > 0) input_.Read(size, nullptr);
}

}  // namespace pw::engine
