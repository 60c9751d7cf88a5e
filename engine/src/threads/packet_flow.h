// PacketFlow: the reading end of a packet pipe as the pass-on threads see it — packets, page boundaries, data copies.
#pragma once

#include <cstdint>

#include "scan/job_packet.h"

namespace pw::engine {

class Pipe;

class PacketFlow {
 public:
  explicit PacketFlow(Pipe& input) : input_(input) {}

  // The next packet; `boundary` tells whether it is a page end after an image
  // packet (the end of a page that went through this thread).
  JobPacket Next(bool& boundary);
  // Whether the packet before the last one read was an image packet.
  bool PreviousWasImage() const { return before_last_ == static_cast<std::uint32_t>(PacketType::kImage); }

  // Moves `size` bytes from the input to `output` through `buffer` (`room`
  // bytes), in pieces.
  void Copy(std::uint32_t size, Pipe& output, std::uint8_t* buffer, std::uint32_t room);
  // Reads and drops `size` bytes.
  void Drop(std::uint32_t size);

  Pipe& input() { return input_; }

 private:
  Pipe& input_;
  std::uint32_t last_ = static_cast<std::uint32_t>(PacketType::kPageEnd);
  std::uint32_t before_last_ = static_cast<std::uint32_t>(PacketType::kPageEnd);
};

inline bool HasImageData(const JobPacket& packet) { return IsType(packet, PacketType::kImage) && packet.dwSize > 0; }

}  // namespace pw::engine
