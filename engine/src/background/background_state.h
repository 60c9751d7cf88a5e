// The process-wide background raster: the buffer of both sides, its cache key and the padding values.
//
// Written by the background routines on the I/O thread and by ResetBackground;
// GetBackgroundRaster reads it on the caller's thread after the routine has
// signalled (or, with a job open, as it stands).
#pragma once

#include <cstdint>
#include <vector>

#include "background/background_raster.h"

namespace pw::engine {

// XRes, ScanMode, ScanMethod and byBackgroundLines of the raster held.
struct BackgroundKey {
  std::uint32_t x_res = 0xFFFFFFFF;
  std::uint32_t scan_mode = 0xFFFFFFFF;
  std::uint32_t scan_method = 0xFFFFFFFF;
  std::uint32_t lines = 0xFFFFFFFF;
  bool operator==(const BackgroundKey&) const = default;
};

struct BackgroundState {
  // The front raster, then the rear raster for a duplex user window.
  std::vector<std::uint8_t> buffer;
  bool has_rear = false;           // the rear raster starts at per_side_size
  std::uint32_t per_side_size = 0; // bytes per side as the caller sees them
  std::uint32_t cached_width = 0;  // PixelNum of the raster held
  BackgroundKey key;
  bool failed = false;
  PaddingValue front_padding{};
  PaddingValue rear_padding{};

  std::uint8_t* front() { return buffer.empty() ? nullptr : buffer.data(); }
  std::uint8_t* rear() { return has_rear ? buffer.data() + per_side_size : nullptr; }
};

BackgroundState& Background();

}  // namespace pw::engine
