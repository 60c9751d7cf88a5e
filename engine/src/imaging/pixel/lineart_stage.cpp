// Stage 13 "Gray 8 to Lineart": a fixed threshold; 1 bits are dark.
#include "imaging/chain/stage_catalog.h"
#include "imaging/chain/processor_features.h"
#include "imaging/pixel/pixel_blocks.h"
#include "imaging/pixel/threshold_bits.h"

namespace pw::engine {

namespace {

#ifdef PW_HAS_SSE2_KERNELS
// The output bytes it wrote, two at a time.
__attribute__((target("sse2"))) std::uint64_t LineartSse2(const std::uint8_t* in, std::uint8_t threshold,
                                                          std::uint64_t out_bytes, std::uint8_t* out) {
  const __m128i thresholds = _mm_set1_epi8(static_cast<char>(threshold));
  std::uint64_t k = 0;
  for (; k + 2 <= out_bytes; k += 2) ThresholdSixteen(in + 8 * k, thresholds, out + k);
  return k;
}
#endif

void GrayToLineart(StageContext& context) {
  const auto block = ReadBlock<LineartBlock>(context);
  const std::uint64_t pixels = WholeLines(context.input_size, block.Pixel) * block.Pixel;
  // Bits run on through the block, across line ends; pixels that do not fill
  // a last whole byte are dropped.
  const std::uint64_t out_bytes = pixels / 8;
  if (!EnsureOutput(context, out_bytes)) return;
  const std::uint8_t* in = context.input;
  std::uint8_t thresholds[8];
  for (std::uint8_t& t : thresholds) t = block.bThreshold;
  std::uint64_t k = 0;
#ifdef PW_HAS_SSE2_KERNELS
  if ((context.processor_features & kFeatureSse2) != 0) k = LineartSse2(in, block.bThreshold, out_bytes, context.output);
#endif
  for (; k < out_bytes; ++k) context.output[k] = ThresholdEight(in + 8 * k, thresholds);
  context.output_size = static_cast<std::size_t>(out_bytes);
}

}  // namespace

const StageFunctions kGray8ToLineartStage{nullptr, nullptr, &GrayToLineart, nullptr};

}  // namespace pw::engine
