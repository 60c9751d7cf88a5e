// A stage list as the scanner model describes one side of a job.
#pragma once

#include <cstdint>

namespace pw::engine {

// Stage ids of the stage table.
enum StageId : std::uint32_t {
  kStageColor24ToColor48 = 4,
  kStageColor24ToGray16 = 5,
  kStageColor24ToGray8 = 6,
  kStageGray8ToGray16 = 12,
  kStageGray8ToLineart = 13,
  kStageGray8ToHalftone = 14,
  kStageErrorDiffusion = 15,
  kStageR2YccToColor24 = 16,
  kStageColor24ToR2Ycc = 17,
  kStageQb316ColorPack = 18,
  kStageBilinearScale = 19,
  kStageNearestScale = 20,
  kStageHighQualityScaleUp = 21,
  kStageCutImage = 22,
  kStageLineDifference = 23,
  kStageBackgroundColorUnpack = 26,
  kStageSoftwareGamma = 28,
  kStageBoltYcc422ToC24 = 29,
  kStageBoltYcc422ToTrueGray = 30,
  kStageBoltCisPack = 31,
  kStageLs7200RgbCisPack = 32,
  kStageHorizontalMirror = 33,
  kStageLeftRightPadding = 34,
  kStageNoProcessing = 0xFFFE,
};

// One entry of a list: the stage id and the caller's parameter block, which
// the chain copies (the stage table's block size) when it is created.
struct StageListEntry {
  std::uint32_t id = 0;
  const void* parameters = nullptr;
};

}  // namespace pw::engine
