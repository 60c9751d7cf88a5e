// Stage 14 "Gray 8 to Halftone": an 8 × 8 threshold matrix; 1 bits are dark.
#include <cstring>

#include "imaging/chain/stage_catalog.h"
#include "imaging/pixel/halftone_matrices.h"
#include "imaging/pixel/pixel_blocks.h"

namespace pw::engine {

namespace {

struct HalftoneState : StageState {
  std::uint64_t line_counter = 0;  // lines since the page start
  HalftoneMatrix matrix{};
};

void PrepareHalftone(StageContext& context) {
  const auto block = ReadBlock<HalftoneBlock>(context);
  auto* state = MakeStageState<HalftoneState>(context, kStatusNoMemory, kErrorNoMemory);
  if (state == nullptr) return;
  if (block.blCustomHalftoneTable != 0) {
    std::memcpy(state->matrix, block.matrix, sizeof state->matrix);
  } else {
    std::memcpy(state->matrix, BuiltInHalftoneMatrix(block.bTableIndex), sizeof state->matrix);
  }
}

void ResetHalftone(StageContext& context) {
  if (auto* state = StageStateOf<HalftoneState>(context)) state->line_counter = 0;
}

void GrayToHalftone(StageContext& context) {
  const auto block = ReadBlock<HalftoneBlock>(context);
  auto* state = StageStateOf<HalftoneState>(context);
  const std::uint64_t pixel = block.Pixel;
  const std::uint64_t lines = WholeLines(context.input_size, pixel);
  const std::uint64_t out_bytes = lines * pixel / 8;
  if (!EnsureOutput(context, out_bytes)) return;
  // The matrix row follows the page's line; the column and the output bit run
  // on through the block from its first pixel, across line ends.
  const std::uint8_t* in = context.input;
  std::uint64_t line = 0;
  std::uint64_t line_end = pixel;
  const std::uint8_t* row = state->matrix[state->line_counter % 8];
  for (std::uint64_t k = 0; k < out_bytes; ++k) {
    unsigned bits = 0xFF;
    for (unsigned b = 0; b < 8; ++b) {
      const std::uint64_t i = k * 8 + b;
      if (i == line_end) {
        ++line;
        line_end += pixel;
        row = state->matrix[(state->line_counter + line) % 8];
      }
      if (in[i] > row[b]) bits &= ~(0x80u >> b);
    }
    context.output[k] = static_cast<std::uint8_t>(bits);
  }
  state->line_counter += lines;
  context.output_size = static_cast<std::size_t>(out_bytes);
}

}  // namespace

const StageFunctions kGray8ToHalftoneStage{&PrepareHalftone, &ResetHalftone, &GrayToHalftone, nullptr};

}  // namespace pw::engine
