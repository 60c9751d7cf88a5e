// Stage 29 "Bolt YCC422 to C24": bands of two luma planes and one chroma pair per column to two RGB lines.
#include <algorithm>
#include <array>

#include "imaging/chain/stage_catalog.h"
#include "imaging/pixel/pixel_blocks.h"
#include "imaging/pixel/ycc_coefficients.h"

namespace pw::engine {

namespace {

// The lookup is built once in PrepareBoltYcc and only read for each block.
struct BoltYccState : StageState {
  YccLookup lookup;
};

void PrepareBoltYcc(StageContext& context) {
  const auto block = ReadBlock<YccToColorBlock>(context);
  // On a null state, Prepare returns and builds no lookup.
  auto* state = MakeStageState<BoltYccState>(context, kStatusNoTableMemory, 0);
  if (state == nullptr) return;
  // The gamma table is passed only when the block asks for gamma; otherwise null is passed.
  state->lookup.Build(MakeYccCoefficients(block.fYCCRPart, block.fYCCGPart, block.fYCCBPart),
                      block.blApplyGamma != 0 ? block.gamma : nullptr);
}

void BoltYccToColor(StageContext& context) {
  const auto block = ReadBlock<YccToColorBlock>(context);
  const YccLookup& t = StageStateOf<BoltYccState>(context)->lookup;
  const std::uint64_t pixel = block.Pixel;
  const std::uint64_t band = 4 * pixel;  // Y line 0, Y line 1, Cb, Cr
  // Each band is four planes of Pixel bytes.
  const std::uint64_t bands = WholeLines(context.input_size, band);
  const std::uint64_t out_line = 3 * pixel;
  // If the output room cannot be had, the block produces nothing.
  if (!EnsureOutput(context, bands * 2 * out_line)) return;
  for (std::uint64_t n = 0; n < bands; ++n) {
    const std::uint8_t* y0 = context.input + n * band;
    const std::uint8_t* y1 = y0 + pixel;
    const std::uint8_t* cbs = y1 + pixel;
    const std::uint8_t* crs = cbs + pixel;
    std::uint8_t* out0 = context.output + n * 2 * out_line;
    std::uint8_t* out1 = out0 + out_line;
    for (std::uint64_t i = 0; i < pixel; ++i) {
      // A column's single chroma pair serves the pixels of both luma lines. Its offsets are
      // therefore found once per column and added to each luma value.
      const std::int32_t red = t.red_offset[crs[i]];
      const std::int32_t blue = t.blue_offset[cbs[i]];
      const std::int32_t green = t.GreenOffset(crs[i], cbs[i]);
      std::uint8_t* p0 = out0 + 3 * i;
      std::uint8_t* p1 = out1 + 3 * i;
      p0[0] = t.Lookup(0, y0[i] + red);
      p0[1] = t.Lookup(1, y0[i] + green);
      p0[2] = t.Lookup(2, y0[i] + blue);
      p1[0] = t.Lookup(0, y1[i] + red);
      p1[1] = t.Lookup(1, y1[i] + green);
      p1[2] = t.Lookup(2, y1[i] + blue);
    }
  }
  // Each band gives two RGB lines of 3 × Pixel bytes.
  context.output_size = static_cast<std::size_t>(bands * 2 * out_line);
}

}  // namespace

// Only the prepare and process slots are filled.
const StageFunctions kBoltYcc422ToC24Stage{&PrepareBoltYcc, nullptr, &BoltYccToColor, nullptr};

}  // namespace pw::engine
