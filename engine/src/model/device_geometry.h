// What the device parameters leave for the host to do to each side's lines: cuts, paddings, edge offsets.
#pragma once

#include <cstdint>

namespace pw::engine {

// One side's line window within the device's line.
struct SideWindow {
  std::int32_t cut_left = 0;       // device pixels dropped on the left of each line
  std::int32_t cut_right = 0;      // ... and on the right
  std::int32_t left_padding = 0;   // bytes added on the left, where the device window cannot reach
  std::int32_t right_padding = 0;  // ... and on the right
};

struct DeviceGeometry {
  SideWindow front;
  SideWindow rear;
  // From the NVM copy (1/600 inch): rear minus front leading edge, and each
  // side's side edge.
  std::int32_t leading_offset = 0;
  std::int32_t front_side_offset = 0;
  std::int32_t rear_side_offset = 0;
  // Below 0 when the rear side's leading edge comes later than the front's
  // (duplex only); only its sign is read.
  double leading_direction = 0;
};

}  // namespace pw::engine
