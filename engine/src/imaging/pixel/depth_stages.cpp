// Stages 4 "Color 24 to Color 48" and 12 "Gray 8 to Gray 16": 8-bit samples to 16-bit ones.
#include "imaging/chain/stage_catalog.h"
#include "imaging/chain/processor_features.h"
#include "imaging/pixel/pixel_blocks.h"
#include "imaging/pixel/threshold_bits.h"

namespace pw::engine {

namespace {

#ifdef PW_HAS_SSE2_KERNELS
// Sixteen samples at a time; answers how many it widened.
__attribute__((target("sse2"))) std::uint64_t WidenSse2(const std::uint8_t* in, std::uint64_t bytes,
                                                        std::uint8_t* out) {
  std::uint64_t i = 0;
  for (; i + 16 <= bytes; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i), _mm_unpacklo_epi8(v, v));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i + 16), _mm_unpackhi_epi8(v, v));
  }
  return i;
}
#endif

// Every sample v becomes the two bytes v, v: the 16-bit sample v × 257.
template <std::uint64_t kBytesPerPixel>
void WidenSamples(StageContext& context) {
  const auto block = ReadBlock<PixelCountBlock>(context);
  const std::uint64_t line = std::uint64_t{block.Pixel} * kBytesPerPixel;
  const std::uint64_t bytes = WholeLines(context.input_size, line) * line;
  if (!EnsureOutput(context, bytes * 2)) return;
  const std::uint8_t* in = context.input;
  std::uint8_t* out = context.output;
  std::uint64_t i = 0;
#ifdef PW_HAS_SSE2_KERNELS
  if ((context.processor_features & kFeatureSse2) != 0) i = WidenSse2(in, bytes, out);
#endif
  for (; i < bytes; ++i) {
    out[2 * i] = in[i];
    out[2 * i + 1] = in[i];
  }
  context.output_size = static_cast<std::size_t>(bytes * 2);
}

}  // namespace

const StageFunctions kColor24ToColor48Stage{nullptr, nullptr, &WidenSamples<3>, nullptr};
const StageFunctions kGray8ToGray16Stage{nullptr, nullptr, &WidenSamples<1>, nullptr};

}  // namespace pw::engine
