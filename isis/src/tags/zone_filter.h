// The zone filter, every message's way to default processing, which keeps the scan-area ranges in line with resolution, image kind and paper; and AlignZone.
#pragma once

#include <cstdint>

#include "isishost/host_record.h"

namespace pw::isis {

struct ZoneAlignment {
  std::uint32_t horizontal = 8;
  std::uint32_t max_width = 0;   // pixels
  std::uint32_t vertical = 8;
  std::uint32_t max_length = 0;  // lines
};

ZoneAlignment AlignZone(std::uint32_t samples, std::uint32_t bits, std::uint32_t xdpi, std::uint32_t ydpi);

std::int32_t ZoneFilter(HostRecord* host, std::uint32_t message, std::uint32_t wparam, std::intptr_t lparam);

// Registers 286, 287, 256, 257 with range constraints first_id .. first_id + 3; answers first_id + 4.
std::uint32_t RegisterZoneTags(HostRecord* host, std::uint32_t first_id);

}  // namespace pw::isis
