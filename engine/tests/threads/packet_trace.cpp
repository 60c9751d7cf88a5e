// Drains packet pipes into pages and a trace.
#include "packet_trace.h"

#include <algorithm>

#include "pipe/pipe.h"

namespace pw::engine::testing {

namespace {

// An image packet with data is I; without data it is x, followed by its status when nonzero, so an
// empty last packet with no status reads x*. A failure adds !status only to non-image packets and
// to image packets with data, because x already shows the status; a message adds +status.
std::string Token(const JobPacket& p) {
  std::string token;
  switch (static_cast<PacketType>(p.type)) {
    case PacketType::kImage:
      token = p.dwSize > 0 ? "I" : "x" + (p.dwStatus != 0 ? std::to_string(p.dwStatus) : std::string());
      if (p.bLastImagePacket) token += "*";
      break;
    case PacketType::kPageEnd: token = "E"; break;
    case PacketType::kReleaseUnit: token = p.bLast ? "L" : "R"; break;
    case PacketType::kJpegInfo: token = "J"; break;
    default: token = "?" + std::to_string(p.type); break;
  }
  if (p.dwStatus != 0 && !IsType(p, PacketType::kImage)) token += "!" + std::to_string(p.dwStatus);
  if (p.dwStatus != 0 && IsType(p, PacketType::kImage) && p.dwSize > 0) token += "!" + std::to_string(p.dwStatus);
  if (p.dwMessageStatus != 0) token += "+" + std::to_string(p.dwMessageStatus);
  return token;
}

}  // namespace

Drained Drain(Pipe& front, Pipe* rear, bool effective_only) {
  Drained d;
  // Drain starts with one open page per side, opens another at each page end and drops the
  // trailing open one at the end, so n page ends give n pages.
  d.front_pages.emplace_back();
  d.rear_pages.emplace_back();
  std::vector<std::string> tokens;
  for (;;) {
    JobPacket packet{};
    front.Read(kPacketSize, &packet);
    d.packets.push_back(packet);
    tokens.push_back(Token(packet));
    // The payload is read for every packet type so that the next read starts at a packet header.
    std::vector<std::uint8_t> data(packet.dwSize);
    if (packet.dwSize > 0) front.Read(packet.dwSize, data.data());
    if (IsType(packet, PacketType::kImage) && packet.dwSize > 0) {
      // A page-end block may announce more than its image (the effective size).
      const std::uint32_t image = effective_only ? std::min(packet.dwEffectiveSize, packet.dwSize) : packet.dwSize;
      d.front_pages.back().insert(d.front_pages.back().end(), data.begin(), data.begin() + image);
      if (rear != nullptr) {
        // The rear pipe is read without headers, taking as many bytes as each front image packet
        // announces.
        std::vector<std::uint8_t> rear_data(packet.dwSize);
        rear->Read(packet.dwSize, rear_data.data());
        d.rear_pages.back().insert(d.rear_pages.back().end(), rear_data.begin(), rear_data.begin() + image);
      }
    }
    if (IsType(packet, PacketType::kPageEnd)) {
      d.front_pages.emplace_back();
      d.rear_pages.emplace_back();
    }
    if (IsType(packet, PacketType::kReleaseUnit) && packet.bLast) break;
  }
  d.front_pages.pop_back();
  d.rear_pages.pop_back();
  // Collapse runs of plain image tokens.
  for (std::size_t i = 0; i < tokens.size();) {
    std::size_t run = 1;
    while (tokens[i] == "I" && i + run < tokens.size() && tokens[i + run] == "I") ++run;
    if (!d.trace.empty()) d.trace += ' ';
    d.trace += run > 1 ? "I" + std::to_string(run) : tokens[i];
    i += run;
  }
  return d;
}

}  // namespace pw::engine::testing
