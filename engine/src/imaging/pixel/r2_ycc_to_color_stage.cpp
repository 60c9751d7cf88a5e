// Stage 16 "R2 YCC to Color 24": 2 × 2 pixel groups of four luma and one chroma pair to two RGB lines.
#include <cstring>

#include "imaging/chain/stage_catalog.h"
#include "imaging/pixel/pixel_blocks.h"
#include "imaging/pixel/pixel_math.h"
#include "imaging/pixel/ycc_coefficients.h"

namespace pw::engine {

namespace {

struct R2YccState : StageState {
  YccCoefficients coefficients;
};

void PrepareR2Ycc(StageContext& context) {
  const auto block = ReadBlock<YccToColorBlock>(context);
  auto* state = MakeStageState<R2YccState>(context, kStatusNoTableMemory, 0);
  if (state == nullptr) return;
  state->coefficients = MakeYccCoefficients(block.fYCCRPart, block.fYCCGPart, block.fYCCBPart);
}

void R2YccToColor(StageContext& context) {
  const auto block = ReadBlock<YccToColorBlock>(context);
  const YccCoefficients& c = StageStateOf<R2YccState>(context)->coefficients;
  const std::uint64_t pixel = block.Pixel;
  const std::uint64_t pair_bytes = 3 * pixel;  // two lines of luma and their shared chroma
  const std::uint64_t pairs = WholeLines(context.input_size, pair_bytes);
  const std::uint64_t out_line = 3 * pixel;
  if (!EnsureOutput(context, pairs * 2 * out_line)) return;
  const bool gamma = block.blApplyGamma != 0;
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
      const std::int32_t cr = in[4] - 128;
      const std::int32_t cb = in[5] - 128;
      const std::int32_t red = ChromaOffset(c.cr_to_r * cr);
      const std::int32_t green = ChromaOffset(c.cr_to_g * cr + c.cb_to_g * cb);
      const std::int32_t blue = ChromaOffset(c.cb_to_b * cb);
      // Group order: top-left, bottom-left, top-right, bottom-right.
      std::uint8_t* targets[4] = {top + 6 * g, bottom + 6 * g, top + 6 * g + 3, bottom + 6 * g + 3};
      for (int k = 0; k < 4; ++k) {
        const std::int32_t y = in[k];
        std::uint8_t r = ClampToByte(y + red);
        std::uint8_t gr = ClampToByte(y + green);
        std::uint8_t b = ClampToByte(y + blue);
        if (gamma) {
          r = block.gamma[0][r];
          gr = block.gamma[1][gr];
          b = block.gamma[2][b];
        }
        targets[k][0] = r;
        targets[k][1] = gr;
        targets[k][2] = b;
      }
    }
  }
  context.output_size = static_cast<std::size_t>(pairs * 2 * out_line);
}

}  // namespace

const StageFunctions kR2YccToColor24Stage{&PrepareR2Ycc, nullptr, &R2YccToColor, nullptr};

}  // namespace pw::engine
