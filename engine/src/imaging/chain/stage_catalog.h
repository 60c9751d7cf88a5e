// The function sets of every stage in the stage table. The pixel stages are
// defined in imaging/pixel, the geometry stages in imaging/geometry.
#pragma once

#include "imaging/chain/stage.h"

namespace pw::engine {

// Pixel conversions, halftone, error diffusion, YCC (imaging/pixel).
extern const StageFunctions kColor24ToColor48Stage;   // 4
extern const StageFunctions kColor24ToGray16Stage;    // 5
extern const StageFunctions kColor24ToGray8Stage;     // 6
extern const StageFunctions kGray8ToGray16Stage;      // 12
extern const StageFunctions kGray8ToLineartStage;     // 13
extern const StageFunctions kGray8ToHalftoneStage;    // 14
extern const StageFunctions kErrorDiffusionStage;     // 15
extern const StageFunctions kR2YccToColor24Stage;     // 16
extern const StageFunctions kColor24ToR2YccStage;     // 17
extern const StageFunctions kQb316ColorPackStage;     // 18
extern const StageFunctions kBackgroundColorUnpackStage;  // 26
extern const StageFunctions kSoftwareGammaStage;      // 28
extern const StageFunctions kBoltYcc422ToC24Stage;    // 29
extern const StageFunctions kBoltYcc422ToTrueGrayStage;  // 30

// Scaling, cutting, line alignment, sensor reordering (imaging/geometry).
extern const StageFunctions kBilinearScaleStage;      // 19
extern const StageFunctions kNearestScaleStage;       // 20
extern const StageFunctions kHighQualityScaleUpStage; // 21
extern const StageFunctions kCutImageStage;           // 22
extern const StageFunctions kLineDifferenceStage;     // 23
extern const StageFunctions kBoltCisPackStage;        // 31
extern const StageFunctions kLs7200RgbCisPackStage;   // 32
extern const StageFunctions kHorizontalMirrorStage;   // 33
extern const StageFunctions kLeftRightPaddingStage;   // 34
extern const StageFunctions kNoProcessingStage;       // 0xFFFE

}  // namespace pw::engine
