// Stage 16 "R2 YCC to Color 24": 2 × 2 pixel groups of four luma and one chroma pair to two RGB lines.
#include <cstring>

#include "imaging/chain/stage_catalog.h"
#include "imaging/pixel/pixel_blocks.h"
#include "imaging/pixel/ycc_coefficients.h"

namespace pw::engine {

namespace {

struct R2YccState : StageState {
  YccLookup lookup;
};

void PrepareR2Ycc(StageContext& context) {
  const auto block = ReadBlock<YccToColorBlock>(context);
  auto* state = MakeStageState<R2YccState>(context, kStatusNoTableMemory, 0);
  if (state == nullptr) return;
  state->lookup.Build(MakeYccCoefficients(block.fYCCRPart, block.fYCCGPart, block.fYCCBPart),
                      block.blApplyGamma != 0 ? block.gamma : nullptr);
}

void R2YccToColor(StageContext& context) {
  const auto block = ReadBlock<YccToColorBlock>(context);
  const YccLookup& t = StageStateOf<R2YccState>(context)->lookup;
  const std::uint64_t pixel = block.Pixel;
  const std::uint64_t pair_bytes = 3 * pixel;  // two lines of luma and their shared chroma
  const std::uint64_t pairs = WholeLines(context.input_size, pair_bytes);
  const std::uint64_t out_line = 3 * pixel;
  if (!EnsureOutput(context, pairs * 2 * out_line)) return;
  const std::uint64_t groups = pixel / 2;

  for (std::uint64_t p = 0; p < pairs; ++p) {
    const std::uint8_t* in = context.input + p * pair_bytes;
    std::uint8_t* top = context.output + p * 2 * out_line;
    std::uint8_t* bottom = top + out_line;
    // An odd last pixel has no group; it is black rather than stale memory.
    if (pixel % 2 != 0) {
      std::memset(top + out_line - 3, 0, 3);
      std::memset(bottom + out_line - 3, 0, 3);
    }
    for (std::uint64_t g = 0; g < groups; ++g, in += 6) {
      const std::int32_t red = t.red_offset[in[4]];
      const std::int32_t green = t.GreenOffset(in[4], in[5]);
      const std::int32_t blue = t.blue_offset[in[5]];
      // Group order: top-left, bottom-left, top-right, bottom-right.
      std::uint8_t* targets[4] = {top + 6 * g, bottom + 6 * g, top + 6 * g + 3, bottom + 6 * g + 3};
      for (int k = 0; k < 4; ++k) {
        const std::int32_t y = in[k];
        targets[k][0] = t.Lookup(0, y + red);
        targets[k][1] = t.Lookup(1, y + green);
        targets[k][2] = t.Lookup(2, y + blue);
      }
    }
  }
  context.output_size = static_cast<std::size_t>(pairs * 2 * out_line);
}

}  // namespace

const StageFunctions kR2YccToColor24Stage{&PrepareR2Ycc, nullptr, &R2YccToColor, nullptr};

}  // namespace pw::engine
