// Drains a packet pipe the way the read side would and writes what came as a short trace.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "scan/job_packet.h"

namespace pw::engine {
class Pipe;
}

namespace pw::engine::testing {

struct Drained {
  std::vector<JobPacket> packets;
  // Image bytes per page (a page ends with each page-end packet): front, and
  // rear when a rear pipe was drained beside it.
  std::vector<std::vector<std::uint8_t>> front_pages;
  std::vector<std::vector<std::uint8_t>> rear_pages;
  // Tokens: I image with data (I* the last of its page; runs of plain I
  // collapse to I<n>), x<status> image without data, E page end, R release,
  // L the last release, J JPEG information; "!<status>" a failure and
  // "+<status>" a message carried by the packet.
  std::string trace;
};

// Reads packets from `front` (and the announced rear bytes from `rear`)
// until a release-unit packet with bLast = 1. With `effective_only`, a page
// keeps only the effective bytes of each image block.
Drained Drain(Pipe& front, Pipe* rear = nullptr, bool effective_only = true);

}  // namespace pw::engine::testing
