// Stages 5 "Color 24 to Gray 16" and 6 "Color 24 to Gray 8": weighted grey or one channel.
#include <cstdlib>
#include <cstring>

#if defined(__i386__) || defined(__x86_64__)
#include <tmmintrin.h>
#endif

#include "imaging/chain/processor_features.h"
#include "imaging/chain/stage_catalog.h"
#include "imaging/pixel/pixel_blocks.h"
#include "imaging/pixel/pixel_math.h"

namespace pw::engine {

namespace {

constexpr std::int32_t kWeightDivisor = 10000;

struct GrayWeights : StageState {
  bool weighted = true;
  std::uint8_t channel = 0;
  std::int32_t divisor = kWeightDivisor;
  std::int32_t red = 0;
  std::int32_t green = 0;
  std::int32_t blue = 0;
};

void PrepareGrayWeights(StageContext& context) {
  const auto block = ReadBlock<GrayWeightBlock>(context);
  // A filter beyond blue would read another pixel's bytes.
  if (block.ColorFilter > 3) {
    FailStage(context, kStatusUnknownStage, kErrorUnknownStage);
    return;
  }
  auto* weights = MakeStageState<GrayWeights>(context, kStatusNoMemory, kErrorNoMemory);
  if (weights == nullptr) return;
  if (block.ColorFilter != 0) {
    weights->weighted = false;
    weights->channel = static_cast<std::uint8_t>(block.ColorFilter - 1);
    return;
  }
  weights->red = TruncateToInt32(AsDouble(block.CofficientR * kWeightDivisor));
  weights->green = TruncateToInt32(AsDouble(block.CofficientG * kWeightDivisor));
  weights->blue = TruncateToInt32(AsDouble(block.CofficientB * kWeightDivisor));
}

// The weighted sum in `Sum`; int64 only when the weights are too large for int32.
template <class Sum, std::size_t kCopies>
void WeighPixels(const GrayWeights& w, const std::uint8_t* in, std::uint8_t* out, std::uint64_t pixels) {
  const Sum red = w.red, green = w.green, blue = w.blue;
  for (std::uint64_t p = 0; p < pixels; ++p, in += 3, out += kCopies) {
    const Sum sum = in[0] * red + in[1] * green + in[2] * blue;
    const auto value = static_cast<std::uint8_t>(sum / kWeightDivisor);  // the low byte
    for (std::size_t c = 0; c < kCopies; ++c) out[c] = value;
  }
}

#if defined(__i386__) || defined(__x86_64__)
// Weights this small keep every sum below 2^23 and every quotient below 512,
// where a float division truncates to the same integer as the exact one: a
// quotient that is not whole lies at least 1/10000 from the next integer,
// while the float's rounding moves it by at most 2^-16.
constexpr std::int64_t kFloatWeightLimit = 20000;

// Four pixels a round: bytes shuffled into 16-bit lanes, weighed with
// multiply-adds, divided as floats. Answers how many pixels it did.
template <std::size_t kCopies>
__attribute__((target("ssse3"))) std::uint64_t WeighPixelsSsse3(const GrayWeights& w, const std::uint8_t* in,
                                                                std::uint8_t* out, std::uint64_t pixels) {
  const __m128i red_green = _mm_setr_epi8(0, -1, 1, -1, 3, -1, 4, -1, 6, -1, 7, -1, 9, -1, 10, -1);
  const __m128i blue = _mm_setr_epi8(2, -1, -1, -1, 5, -1, -1, -1, 8, -1, -1, -1, 11, -1, -1, -1);
  const __m128i rg_weights = _mm_set1_epi32(static_cast<int>((static_cast<std::uint32_t>(w.green) << 16) |
                                                             (static_cast<std::uint32_t>(w.red) & 0xFFFF)));
  const __m128i b_weights = _mm_set1_epi32(w.blue & 0xFFFF);
  const __m128 divisor = _mm_set1_ps(static_cast<float>(kWeightDivisor));
  const __m128i low_byte = _mm_set1_epi32(0xFF);
  std::uint64_t p = 0;
  // A round reads 16 bytes: the last rounds are left to the plain form.
  for (; p + 6 <= pixels; p += 4) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 3 * p));
    const __m128i sums = _mm_add_epi32(_mm_madd_epi16(_mm_shuffle_epi8(bytes, red_green), rg_weights),
                                       _mm_madd_epi16(_mm_shuffle_epi8(bytes, blue), b_weights));
    const __m128i quotients = _mm_cvttps_epi32(_mm_div_ps(_mm_cvtepi32_ps(sums), divisor));
    const __m128i words = _mm_packs_epi32(_mm_and_si128(quotients, low_byte), _mm_setzero_si128());
    __m128i values = _mm_packus_epi16(words, _mm_setzero_si128());
    if constexpr (kCopies == 2) {
      values = _mm_unpacklo_epi8(values, values);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 2 * p), values);
    } else {
      const int four = _mm_cvtsi128_si32(values);
      std::memcpy(out + p, &four, 4);
    }
  }
  return p;
}
#endif

template <std::size_t kCopies>
void ColorToGray(StageContext& context) {
  const auto block = ReadBlock<GrayWeightBlock>(context);
  const GrayWeights* weights = StageStateOf<GrayWeights>(context);
  const std::uint64_t line = std::uint64_t{block.Pixel} * 3;
  const std::uint64_t pixels = WholeLines(context.input_size, line) * block.Pixel;
  if (!EnsureOutput(context, pixels * kCopies)) return;
  const std::uint8_t* in = context.input;
  std::uint8_t* out = context.output;
  if (!weights->weighted) {
    for (std::uint64_t p = 0; p < pixels; ++p) {
      for (std::size_t c = 0; c < kCopies; ++c) out[p * kCopies + c] = in[p * 3 + weights->channel];
    }
  } else {
    // 3 × 255 × 2^21 stays below 2^31.
    constexpr std::int32_t kInt32Limit = 1 << 21;
    const bool small = std::abs(std::int64_t{weights->red}) <= kInt32Limit &&
                       std::abs(std::int64_t{weights->green}) <= kInt32Limit &&
                       std::abs(std::int64_t{weights->blue}) <= kInt32Limit;
    std::uint64_t done = 0;
#if defined(__i386__) || defined(__x86_64__)
    const std::int64_t weight_sum = std::abs(std::int64_t{weights->red}) + std::abs(std::int64_t{weights->green}) +
                                    std::abs(std::int64_t{weights->blue});
    if ((context.processor_features & kFeatureSsse3) != 0 && weight_sum <= kFloatWeightLimit) {
      done = WeighPixelsSsse3<kCopies>(*weights, in, out, pixels);
      in += 3 * done;
      out += kCopies * done;
    }
#endif
    if (small) {
      WeighPixels<std::int32_t, kCopies>(*weights, in, out, pixels - done);
    } else {
      WeighPixels<std::int64_t, kCopies>(*weights, in, out, pixels - done);
    }
  }
  context.output_size = static_cast<std::size_t>(pixels * kCopies);
}

}  // namespace

const StageFunctions kColor24ToGray16Stage{&PrepareGrayWeights, nullptr, &ColorToGray<2>, nullptr};
const StageFunctions kColor24ToGray8Stage{&PrepareGrayWeights, nullptr, &ColorToGray<1>, nullptr};

}  // namespace pw::engine
