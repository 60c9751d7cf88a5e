// The stage table and the names of stage ids.
#include "imaging/chain/stage_table.h"

#include <iterator>

#include "imaging/chain/stage_catalog.h"
#include "imaging/chain/stage_list.h"

namespace pw::engine {

namespace {

// In the order the engine has always searched it; the first row with an id wins.
constexpr StageTableRow kStageTable[] = {
    {kStageColor24ToColor48, 4, &kColor24ToColor48Stage},
    {kStageColor24ToGray16, 40, &kColor24ToGray16Stage},
    {kStageColor24ToGray8, 40, &kColor24ToGray8Stage},
    {kStageGray8ToGray16, 4, &kGray8ToGray16Stage},
    {kStageGray8ToLineart, 8, &kGray8ToLineartStage},
    {kStageGray8ToHalftone, 72, &kGray8ToHalftoneStage},
    {kStageErrorDiffusion, 4, &kErrorDiffusionStage},
    {kStageR2YccToColor24, 1064, &kR2YccToColor24Stage},
    {kStageColor24ToR2Ycc, 32, &kColor24ToR2YccStage},
    {kStageQb316ColorPack, 4, &kQb316ColorPackStage},
    {kStageBilinearScale, 28, &kBilinearScaleStage},
    {kStageNearestScale, 28, &kNearestScaleStage},
    {kStageHighQualityScaleUp, 28, &kHighQualityScaleUpStage},
    {kStageCutImage, 20, &kCutImageStage},
    {kStageLineDifference, 16, &kLineDifferenceStage},
    {kStageBackgroundColorUnpack, 4, &kBackgroundColorUnpackStage},
    {kStageSoftwareGamma, 776, &kSoftwareGammaStage},
    {kStageBoltYcc422ToC24, 1064, &kBoltYcc422ToC24Stage},
    {kStageBoltYcc422ToTrueGray, 264, &kBoltYcc422ToTrueGrayStage},
    {kStageBoltCisPack, 28, &kBoltCisPackStage},
    {kStageLs7200RgbCisPack, 32, &kLs7200RgbCisPackStage},
    {kStageHorizontalMirror, 8, &kHorizontalMirrorStage},
    {kStageLeftRightPadding, 16, &kLeftRightPaddingStage},
    {kStageNoProcessing, 4, &kNoProcessingStage},
};

// Pairs a stage id with its log name. This list is kept apart from kStageTable, so an id can have
// a name here without having a row there.
struct StageNameEntry {
  std::uint32_t id;
  const char* name;
};

// The table's stages and the older ids the log still names.
constexpr StageNameEntry kStageNames[] = {
    {1, "Color 48 to Color 24"},
    {2, "Color 48 to Gray 16"},
    {3, "Color 48 to Gray 8"},
    {4, "Color 24 to Color 48"},
    {5, "Color 24 to Gray 16"},
    {6, "Color 24 to Gray 8"},
    {7, "Gray 16 to Color 48"},
    {8, "Gray 16 to Color 24"},
    {9, "Gray 16 to Gray 8"},
    {10, "Gray 8 to Color 48"},
    {11, "Gray 8 to Color 24"},
    {12, "Gray 8 to Gray 16"},
    {13, "Gray 8 to Lineart"},
    {14, "Gray 8 to Halftone"},
    {15, "Gray 8 to Error Diffusion"},
    {16, "R2 YCC to Color 24"},
    {17, "Color 24 to R2 YCC"},
    {18, "QB316 Color Pack"},
    {19, "Bilinear Scale"},
    {20, "Nearest Scale"},
    {21, "High Quality Scale up"},
    {22, "Cut Image"},
    {23, "Line Difference"},
    {24, "KT740 Duplex to Face Down"},
    {25, "KT740 Duplex to Face Up"},
    {26, "Background Color Unpack"},
    {27, "R2 Shift bug"},
    {28, "Software gamma"},
    {29, "Bolt YCC422 to C24"},
    {30, "Bolt YCC422 to TrueGray"},
    {31, "Bolt Cis Pack"},
    {32, "LS7200 RGB Cis Pack"},
    {33, "Horizontal Mirror"},
    {34, "Left Right Padding"},
    {0xFFFE, "No Processing"},
};

}  // namespace

// Searches in table order and returns the first row whose id matches, so any later row with the
// same id is never reached. The pointer refers to a constexpr table with static storage and stays
// valid for the whole run.
const StageTableRow* FindStageRow(std::uint32_t id) {
  for (const StageTableRow& row : kStageTable) {
    if (row.id == id) return &row;
  }
  // No row exists for this id. Callers must check for null before reading block_size or functions.
  return nullptr;
}

// Searches the names linearly. For example, 19 gives "Bilinear Scale" and 0xFFFE gives "No
// Processing".
const char* StageName(std::uint32_t id) {
  for (const StageNameEntry& entry : kStageNames) {
    if (entry.id == id) return entry.name;
  }
  // An id missing from the list gives null, so a caller that logs the name must handle that case.
  return nullptr;
}

}  // namespace pw::engine
