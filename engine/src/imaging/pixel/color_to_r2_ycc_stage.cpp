// Stage 17 "Color 24 to R2 YCC": two RGB lines to 2 × 2 pixel groups of four luma and one chroma pair.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#if defined(__x86_64__)
#include <emmintrin.h>
#endif

#include "imaging/chain/processor_features.h"
#include "imaging/chain/stage_catalog.h"
#include "imaging/pixel/pixel_blocks.h"
#include "imaging/pixel/pixel_math.h"

namespace pw::engine {

namespace {

struct PixelYcc {
  std::uint8_t y;
  std::int32_t cr;  // chroma less 128, -255..-1 (as a byte: 1..255)
  std::int32_t cb;
};

// Chroma is kept as (difference / (2 − 2K)) − 128, whose low byte is the
// centred value. A difference of more than 127 would truncate to 0 there and
// read back as −128, turning saturated red or blue into their opposites, so
// it stops at −1 (byte 255, +127).
std::int32_t Chroma(double difference, double k) {
  const double scale = AsDouble(2 - AsDouble(2 * k));
  return std::clamp(TruncateToInt32(AsDouble(AsDouble(difference / scale) - 128)), -255, -1);
}

PixelYcc ToYcc(const std::uint8_t* rgb, double kr, double kg, double kb) {
  const double y = AsDouble(AsDouble(AsDouble(rgb[0] * kr) + AsDouble(rgb[1] * kg)) + AsDouble(rgb[2] * kb));
  PixelYcc out;
  out.y = static_cast<std::uint8_t>(TruncateToInt32(std::clamp(y, 0.0, 255.0)));
  out.cr = Chroma(AsDouble(rgb[0] - y), kr);
  out.cb = Chroma(AsDouble(rgb[2] - y), kb);
  return out;
}

#if defined(__x86_64__) && FLT_EVAL_METHOD == 0
// Doubles two pixels at a time with the very operations of ToYcc in their
// order, so every result is the same double and the same byte. Only where
// doubles are the processor's native format (the 32-bit build's x87 unit rounds
// differently) and only for weights that keep every value finite, so that the
// clamps need no NaN rule.
#define PW_HAS_YCC_SSE2 1

bool VectorSafeWeights(double kr, double kg, double kb) {
  const auto sane = [](double k) { return std::isfinite(k) && std::fabs(k) <= 1e6; };
  const double red_scale = AsDouble(2 - AsDouble(2 * kr));
  const double blue_scale = AsDouble(2 - AsDouble(2 * kb));
  return sane(kr) && sane(kg) && sane(kb) && red_scale != 0 && blue_scale != 0;
}

struct YccPair {
  __m128i y;   // two luma bytes in the low two int32 lanes
  __m128i cr;  // two chroma values, -255..-1
  __m128i cb;
};

struct YccWeightsSse2 {
  __m128d kr, kg, kb, red_scale, blue_scale;
};

// Pixels `first` and `second` (RGB triplets).
__attribute__((target("sse2"))) inline YccPair ToYccPair(const std::uint8_t* first, const std::uint8_t* second,
                                                         const YccWeightsSse2& w) {
  const __m128d r = _mm_cvtepi32_pd(_mm_setr_epi32(first[0], second[0], 0, 0));
  const __m128d g = _mm_cvtepi32_pd(_mm_setr_epi32(first[1], second[1], 0, 0));
  const __m128d b = _mm_cvtepi32_pd(_mm_setr_epi32(first[2], second[2], 0, 0));
  const __m128d y = _mm_add_pd(_mm_add_pd(_mm_mul_pd(r, w.kr), _mm_mul_pd(g, w.kg)), _mm_mul_pd(b, w.kb));
  const __m128d y_clamped = _mm_min_pd(_mm_max_pd(y, _mm_setzero_pd()), _mm_set1_pd(255.0));
  const __m128d offset = _mm_set1_pd(128.0);
  // Truncation then the clamp to -255..-1 is the truncation of the clamped value.
  const __m128d low = _mm_set1_pd(-255.0), high = _mm_set1_pd(-1.0);
  const __m128d cr = _mm_sub_pd(_mm_div_pd(_mm_sub_pd(r, y), w.red_scale), offset);
  const __m128d cb = _mm_sub_pd(_mm_div_pd(_mm_sub_pd(b, y), w.blue_scale), offset);
  YccPair out;
  out.y = _mm_cvttpd_epi32(y_clamped);
  out.cr = _mm_cvttpd_epi32(_mm_min_pd(_mm_max_pd(cr, low), high));
  out.cb = _mm_cvttpd_epi32(_mm_min_pd(_mm_max_pd(cb, low), high));
  return out;
}

__attribute__((target("sse2"))) inline int Lane(__m128i v, int lane) {
  return _mm_cvtsi128_si32(lane == 0 ? v : _mm_srli_si128(v, 4));
}

__attribute__((target("sse2"))) void PairToYccSse2(const std::uint8_t* top, const std::uint8_t* bottom,
                                                   std::uint64_t groups, double kr, double kg, double kb,
                                                   std::uint8_t* out) {
  YccWeightsSse2 w;
  w.kr = _mm_set1_pd(kr);
  w.kg = _mm_set1_pd(kg);
  w.kb = _mm_set1_pd(kb);
  w.red_scale = _mm_set1_pd(AsDouble(2 - AsDouble(2 * kr)));
  w.blue_scale = _mm_set1_pd(AsDouble(2 - AsDouble(2 * kb)));
  for (std::uint64_t g = 0; g < groups; ++g, out += 6) {
    // Lane 0 the left pixel of the group, lane 1 the right one.
    const YccPair upper = ToYccPair(top + 6 * g, top + 6 * g + 3, w);
    const YccPair lower = ToYccPair(bottom + 6 * g, bottom + 6 * g + 3, w);
    out[0] = static_cast<std::uint8_t>(Lane(upper.y, 0));
    out[1] = static_cast<std::uint8_t>(Lane(lower.y, 0));
    out[2] = static_cast<std::uint8_t>(Lane(upper.y, 1));
    out[3] = static_cast<std::uint8_t>(Lane(lower.y, 1));
    const __m128i cr = _mm_add_epi32(upper.cr, lower.cr);
    const __m128i cb = _mm_add_epi32(upper.cb, lower.cb);
    out[4] = static_cast<std::uint8_t>((Lane(cr, 0) + Lane(cr, 1)) / 4);
    out[5] = static_cast<std::uint8_t>((Lane(cb, 0) + Lane(cb, 1)) / 4);
  }
}
#endif

void ColorToR2Ycc(StageContext& context) {
  const auto block = ReadBlock<ColorToYccBlock>(context);
  const std::uint64_t pixel = block.Pixel;
  const std::uint64_t line = 3 * pixel;
  const std::uint64_t pairs = WholeLines(context.input_size, 2 * line);
  const std::uint64_t out_pair = line;  // half of the two input lines
  if (!EnsureOutput(context, pairs * out_pair)) return;
  const double kr = block.fYCCRPart, kg = block.fYCCGPart, kb = block.fYCCBPart;
  const std::uint64_t groups = pixel / 2;
#ifdef PW_HAS_YCC_SSE2
  const bool vector = (context.processor_features & kFeatureSse2) != 0 && VectorSafeWeights(kr, kg, kb);
#endif
  for (std::uint64_t p = 0; p < pairs; ++p) {
    const std::uint8_t* top = context.input + p * 2 * line;
    const std::uint8_t* bottom = top + line;
    std::uint8_t* out = context.output + p * out_pair;
    // An odd last pixel has no group; its bytes are zero, not stale memory.
    if (pixel % 2 != 0) std::memset(out + out_pair - 3, 0, 3);
#ifdef PW_HAS_YCC_SSE2
    if (vector) {
      PairToYccSse2(top, bottom, groups, kr, kg, kb, out);
      continue;
    }
#endif
    for (std::uint64_t g = 0; g < groups; ++g, out += 6) {
      const PixelYcc q[4] = {ToYcc(top + 6 * g, kr, kg, kb), ToYcc(bottom + 6 * g, kr, kg, kb),
                             ToYcc(top + 6 * g + 3, kr, kg, kb), ToYcc(bottom + 6 * g + 3, kr, kg, kb)};
      for (int k = 0; k < 4; ++k) out[k] = q[k].y;
      out[4] = static_cast<std::uint8_t>((q[0].cr + q[1].cr + q[2].cr + q[3].cr) / 4);
      out[5] = static_cast<std::uint8_t>((q[0].cb + q[1].cb + q[2].cb + q[3].cb) / 4);
    }
  }
  context.output_size = static_cast<std::size_t>(pairs * out_pair);
}

}  // namespace

const StageFunctions kColor24ToR2YccStage{nullptr, nullptr, &ColorToR2Ycc, nullptr};

}  // namespace pw::engine
