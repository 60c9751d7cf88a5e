// The parameter blocks the model's stage lists point at, one set for the image plans and one for the background.
#pragma once

#include "imaging/geometry/geometry_blocks.h"
#include "imaging/pixel/pixel_blocks.h"

namespace pw::engine {

// Line art, halftone and error diffusion: the device scans grey for them.
struct ConversionBlocks {
  LineartBlock lineart{};
  HalftoneBlock halftone{};
  PixelCountBlock diffusion{};
};

struct ImagePlanBlocks {
  geometry::BoltCisPackBlock front_pack{};
  geometry::BoltCisPackBlock rear_pack{};
  YccToColorBlock front_ycc{};
  YccToColorBlock rear_ycc{};
  geometry::CutImageBlock front_cut{};
  geometry::CutImageBlock rear_cut{};
  geometry::LeftRightPaddingBlock front_padding{};
  geometry::LeftRightPaddingBlock rear_padding{};
  geometry::ScaleBlock scale{};  // shared by both sides
  ConversionBlocks conversion;   // shared by both sides
  geometry::NoProcessingBlock no_processing{};
};

// Both background lists share every block but the sensor packs.
struct BackgroundPlanBlocks {
  geometry::BoltCisPackBlock front_pack{};
  geometry::BoltCisPackBlock rear_pack{};
  YccToColorBlock ycc{};
  geometry::ScaleBlock scale{};
  ConversionBlocks conversion;
  PixelCountBlock unpack{};
};

}  // namespace pw::engine
