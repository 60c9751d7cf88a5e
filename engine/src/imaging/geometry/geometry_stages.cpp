// The chain's function sets of the geometry stages: scaling, cutting, line alignment, sensor packs.
#include "imaging/chain/stage_catalog.h"
#include "imaging/geometry/bilinear_scale.h"
#include "imaging/geometry/bolt_cis_pack.h"
#include "imaging/geometry/context_sink.h"
#include "imaging/geometry/cut_image.h"
#include "imaging/geometry/high_quality_scale.h"
#include "imaging/geometry/horizontal_mirror.h"
#include "imaging/geometry/left_right_padding.h"
#include "imaging/geometry/line_difference.h"
#include "imaging/geometry/ls7200_cis_pack.h"
#include "imaging/geometry/nearest_scale.h"
#include "imaging/geometry/no_processing.h"

namespace pw::engine {
namespace {

using geometry::StageFault;

// A stage object kept as the context's state between prepare and destroy.
template <class Stage>
struct Held : StageState {
  Stage stage;
};

template <class Stage>
Stage* HeldStage(StageContext& context) {
  auto* held = StageStateOf<Held<Stage>>(context);
  return held != nullptr ? &held->stage : nullptr;
}

// Prepare: make the state, then let the stage check its block and build its
// tables. A stage whose prepare failed is never run, so process and reset
// may rely on the state being there; they check anyway.
template <class Stage, class Block, StageFault kMakeFault>
void PrepareHeld(StageContext& context) {
  auto* held = MakeStageState<Held<Stage>>(context, static_cast<std::uint8_t>(kMakeFault.status), kMakeFault.error);
  if (held == nullptr) return;
  const auto block = ReadBlock<Block>(context);
  if constexpr (std::is_same_v<Stage, geometry::BilinearScale> || std::is_same_v<Stage, geometry::BoltCisPack> ||
                std::is_same_v<Stage, geometry::LineDifference>) {
    geometry::Report(context, held->stage.Prepare(block, context.processor_features));
  } else {
    geometry::Report(context, held->stage.Prepare(block));
  }
}

template <class Stage>
void ResetHeld(StageContext& context) {
  if (Stage* stage = HeldStage<Stage>(context)) stage->Reset();
}

template <class Stage>
void ProcessHeld(StageContext& context) {
  Stage* stage = HeldStage<Stage>(context);
  if (stage == nullptr) {
    geometry::Report(context, geometry::kParameterFault);
    return;
  }
  geometry::ProcessInto(context, *stage);
}

void DestroyHeld(StageContext& context) { context.state.reset(); }

// Stages without page state read their block at every call.
template <class Stage, class Block>
void ProcessFromBlock(StageContext& context) {
  Stage stage;
  stage.Prepare(ReadBlock<Block>(context));
  geometry::ProcessInto(context, stage);
}

void ProcessCopy(StageContext& context) {
  geometry::ContextSink sink(context);
  std::size_t produced = 0;
  const StageFault fault = geometry::CopyBlock(context.input, context.input_size, sink, produced);
  context.output_size = fault ? 0 : produced;
  geometry::Report(context, fault);
}

using geometry::kAllocationFault;
using geometry::kTableAllocationFault;

}  // namespace

const StageFunctions kBilinearScaleStage{
    &PrepareHeld<geometry::BilinearScale, geometry::ScaleBlock, kAllocationFault>,
    &ResetHeld<geometry::BilinearScale>, &ProcessHeld<geometry::BilinearScale>, &DestroyHeld};
const StageFunctions kNearestScaleStage{
    &PrepareHeld<geometry::NearestScale, geometry::ScaleBlock, kAllocationFault>,
    &ResetHeld<geometry::NearestScale>, &ProcessHeld<geometry::NearestScale>, &DestroyHeld};
// No page state: its prepare only checks the block and builds the pixel picks.
const StageFunctions kHighQualityScaleUpStage{
    &PrepareHeld<geometry::HighQualityScale, geometry::ScaleBlock, kAllocationFault>, nullptr,
    &ProcessHeld<geometry::HighQualityScale>, &DestroyHeld};
const StageFunctions kCutImageStage{
    &PrepareHeld<geometry::CutImage, geometry::CutImageBlock, kAllocationFault>,
    &ResetHeld<geometry::CutImage>, &ProcessHeld<geometry::CutImage>, &DestroyHeld};
const StageFunctions kLineDifferenceStage{
    &PrepareHeld<geometry::LineDifference, geometry::LineDifferenceBlock, kAllocationFault>,
    &ResetHeld<geometry::LineDifference>, &ProcessHeld<geometry::LineDifference>, &DestroyHeld};
const StageFunctions kBoltCisPackStage{
    &PrepareHeld<geometry::BoltCisPack, geometry::BoltCisPackBlock, kTableAllocationFault>, nullptr,
    &ProcessHeld<geometry::BoltCisPack>, &DestroyHeld};
const StageFunctions kLs7200RgbCisPackStage{
    &PrepareHeld<geometry::Ls7200CisPack, geometry::Ls7200CisPackBlock, kTableAllocationFault>, nullptr,
    &ProcessHeld<geometry::Ls7200CisPack>, &DestroyHeld};
const StageFunctions kHorizontalMirrorStage{
    nullptr, nullptr, &ProcessFromBlock<geometry::HorizontalMirror, geometry::HorizontalMirrorBlock>, nullptr};
const StageFunctions kLeftRightPaddingStage{
    nullptr, nullptr, &ProcessFromBlock<geometry::LeftRightPadding, geometry::LeftRightPaddingBlock>, nullptr};
const StageFunctions kNoProcessingStage{nullptr, nullptr, &ProcessCopy, nullptr};

}  // namespace pw::engine
