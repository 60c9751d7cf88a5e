// The stage blocks the image and background plans fill the same way: sensor pack, YCC and grey conversions.
#pragma once

#include <cstdint>
#include <optional>

#include "imaging/chain/stage_list.h"
#include "model/plan_blocks.h"
#include "model/scan_parameter.h"

namespace pw::engine {

// A "Bolt Cis Pack" block taking `pixels` pixels of `pixel_size` bytes from
// `left` on of a sensor line at the device resolution `xres`. The front side
// is mirrored unless only the rear side is scanned.
geometry::BoltCisPackBlock CisPackBlock(std::uint32_t xres, std::uint32_t pixel_size, std::uint32_t left,
                                        std::uint32_t pixels, bool front, std::uint8_t scan_method);

// A "Bolt YCC422 to C24" block with the usual luma weights and no gamma.
YccToColorBlock YccBlock(std::uint32_t pixels);

// What the application's line art or halftone asks of the grey the device
// scans: the stage and its block (filled in `blocks`), or none for other
// kinds. `mode`, `bits`, `pixels` and `pattern` are the application's
// ScanMode, BitPerPixel, PixelNum and HTPatternNo; `pattern_capability` is
// capability 31 (the model's own five patterns).
std::optional<StageListEntry> ConversionStage(std::uint8_t mode, std::uint8_t bits, std::uint32_t pixels,
                                              std::uint8_t pattern, bool pattern_capability,
                                              ConversionBlocks& blocks);

}  // namespace pw::engine
