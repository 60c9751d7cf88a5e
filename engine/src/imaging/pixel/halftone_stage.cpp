// Stage 14 "Gray 8 to Halftone": an 8 × 8 threshold matrix; 1 bits are dark.
#include <algorithm>
#include <cstring>

#include "imaging/chain/processor_features.h"
#include "imaging/chain/stage_catalog.h"
#include "imaging/pixel/halftone_matrices.h"
#include "imaging/pixel/pixel_blocks.h"
#include "imaging/pixel/threshold_bits.h"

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

#ifdef PW_HAS_SSE2_KERNELS
// Output bytes `from` up to `to` with one matrix row, two at a time; answers
// where it stopped.
__attribute__((target("sse2"))) std::uint64_t HalftoneRowSse2(const std::uint8_t* in, const std::uint8_t* row,
                                                              std::uint64_t from, std::uint64_t to,
                                                              std::uint8_t* out) {
  const __m128i once = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row));
  const __m128i thresholds = _mm_unpacklo_epi64(once, once);
  std::uint64_t k = from;
  for (; k + 2 <= to; k += 2) ThresholdSixteen(in + 8 * k, thresholds, out + k);
  return k;
}
#endif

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
  const bool sse2 = (context.processor_features & kFeatureSse2) != 0;
  std::uint64_t k = 0;
  std::uint64_t line = 0;
  std::uint64_t line_end = pixel;  // first pixel of the next line
  while (k < out_bytes) {
    const std::uint8_t* row = state->matrix[(state->line_counter + line) % 8];
    // Whole output bytes of this line's row; a byte that straddles a line end
    // takes each pixel's row on its own.
    const std::uint64_t row_bytes_end = std::min(out_bytes, line_end / 8);
#ifdef PW_HAS_SSE2_KERNELS
    if (sse2) k = HalftoneRowSse2(in, row, k, row_bytes_end, context.output);
#else
    (void)sse2;
#endif
    for (; k < row_bytes_end; ++k) context.output[k] = ThresholdEight(in + 8 * k, row);
    if (k >= out_bytes) break;
    // Byte k holds the line end (or starts exactly at it).
    unsigned bits = 0xFF;
    for (unsigned b = 0; b < 8; ++b) {
      const std::uint64_t i = k * 8 + b;
      while (i >= line_end) {
        ++line;
        line_end += pixel;
      }
      if (in[i] > state->matrix[(state->line_counter + line) % 8][b]) bits &= ~(0x80u >> b);
    }
    context.output[k] = static_cast<std::uint8_t>(bits);
    ++k;
  }
  state->line_counter += lines;
  context.output_size = static_cast<std::size_t>(out_bytes);
}

}  // namespace

const StageFunctions kGray8ToHalftoneStage{&PrepareHalftone, &ResetHalftone, &GrayToHalftone, nullptr};

}  // namespace pw::engine
