// Stage 15 "Gray 8 to Error Diffusion": error diffusion that stops at strong edges.
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

#if defined(__i386__) || defined(__x86_64__)
#include <emmintrin.h>
#endif

#include "imaging/chain/processor_features.h"
#include "imaging/chain/stage_catalog.h"
#include "imaging/pixel/pixel_blocks.h"

namespace pw::engine {

namespace {

// Above this local contrast the error is not carried into the pixel, so text
// edges stay sharp.
constexpr int kEdgeContrast = 70;

// Lines diffused side by side (see DiffuseLines): four error chains keep the
// processor busy where one would wait on its own latency.
constexpr std::uint64_t kWaveLines = 4;

struct ErrorDiffusionState : StageState {
  std::uint64_t line_counter = 0;  // lines since the page start
  std::uint64_t row_length = 0;    // Pixel + 1: index j + 1 holds the error of pixel j
  // Two separate rows of row_length values; which one holds the previous
  // line alternates by line.
  std::unique_ptr<std::int16_t[]> rows;
  // Per pixel of the current block: -1 where the diffused error is carried
  // in, 0 at a strong edge. Worked out for the whole block before the serial
  // error chain runs, many pixels at a time.
  std::vector<std::int8_t> carry;
};

void PrepareErrorDiffusion(StageContext& context) {
  const auto block = ReadBlock<PixelCountBlock>(context);
  auto* state = MakeStageState<ErrorDiffusionState>(context, kStatusNoMemory, kErrorNoMemory);
  if (state == nullptr) return;
  state->row_length = std::uint64_t{block.Pixel} + 1;
  const std::uint64_t values = 2 * state->row_length + 2;  // two spare values
  if (values > SIZE_MAX / sizeof(std::int16_t)) {
    FailStage(context, kStatusNoMemory, kErrorNoMemory);
    return;
  }
  try {
    state->rows = std::make_unique_for_overwrite<std::int16_t[]>(static_cast<std::size_t>(values));
  } catch (const std::bad_alloc&) {
    FailStage(context, kStatusNoMemory, kErrorNoMemory);
  }
}

void ResetErrorDiffusion(StageContext& context) {
  if (auto* state = StageStateOf<ErrorDiffusionState>(context)) state->line_counter = 0;
}

void DestroyErrorDiffusion(StageContext& context) { context.state.reset(); }

// One line of a block and where its pixels go.
struct LineJob {
  const std::uint8_t* line;
  const std::int8_t* carry;   // the line's carry masks
  const std::int16_t* up;     // the previous line's errors
  std::int16_t* cur;          // this line's errors
  std::uint64_t first_bit;    // output bit of the line's first pixel
};

// Pixel j of a line; kLast for the line's last pixel, which takes its upper
// left error for the two right-hand upper values and itself for its right
// neighbour. `left` carries the error of the pixel to the left in a register
// (it is also stored in the row for the next line). Written without
// data-dependent branches: mid-grey areas would make them unpredictable.
template <bool kLast>
inline void DiffusePixel(const LineJob& job, std::uint64_t j, int& left, std::uint8_t* out) {
  const std::int16_t* up = job.up;
  const int n0 = 255 - job.line[j];
  const int right_up = kLast ? up[j] : up[j + 1];
  const int far_up = kLast ? up[j] : up[j + 2];
  const int t = (7 * left + up[j] + 5 * right_up + 3 * far_up) / 16;  // truncates toward zero
  const int n = n0 + (t & job.carry[j]);
  // Above 255 dark and below 0 light, both without error; else dark from 128 on.
  const bool dark = n >= 128;
  int error = dark ? n - 255 : n;
  if (static_cast<unsigned>(n) > 255u) error = 0;
  job.cur[j + 1] = static_cast<std::int16_t>(error);
  left = error;
  // Bits past the last whole output byte land in the spare byte after it.
  const std::uint64_t b = job.first_bit + j;
  out[b / 8] &= static_cast<std::uint8_t>(~(static_cast<unsigned>(!dark) << (7 - b % 8)));
}

// kLines lines at once, each two pixels behind the line above: a line needs
// the errors of the line above up to the pixel above-right, and it overwrites
// the row two lines up only where the line between has already read it. The
// error chains of the lines are independent, so the processor runs them side
// by side.
template <std::size_t kLines>
void DiffuseLines(const LineJob (&jobs)[kLines], std::uint64_t pixel, std::uint8_t* out) {
  constexpr std::uint64_t kLag = 2;
  int left[kLines];
  for (std::size_t k = 0; k < kLines; ++k) left[k] = jobs[k].cur[0];
  // Step s runs pixel s - 2k of line k, where the line has one.
  auto checked_step = [&](std::uint64_t s) {
    [&]<std::size_t... k>(std::index_sequence<k...>) {
      (([&] {
         if (s < kLag * k) return;
         const std::uint64_t j = s - kLag * k;
         if (j + 1 < pixel) {
           DiffusePixel<false>(jobs[k], j, left[k], out);
         } else if (j + 1 == pixel) {
           DiffusePixel<true>(jobs[k], j, left[k], out);
         }
       }()),
       ...);
    }(std::make_index_sequence<kLines>{});
  };
  const std::uint64_t steps = pixel + kLag * (kLines - 1);
  std::uint64_t s = 0;
  for (; s < kLag * (kLines - 1) && s < steps; ++s) checked_step(s);
  // Here every line is at a pixel before its last one: no checks.
  for (; s + 1 < pixel; ++s) {
    [&]<std::size_t... k>(std::index_sequence<k...>) {
      (DiffusePixel<false>(jobs[k], s - kLag * k, left[k], out), ...);
    }(std::make_index_sequence<kLines>{});
  }
  for (; s < steps; ++s) checked_step(s);
}

// Local contrast of pixel j with its right, lower and lower-right neighbours
// (a, b, c, d; the last pixel of a line is its own right neighbour):
// |a - c| + |a - b| + |d - c| + |d - b|, the darkness differences being the
// value differences. Above kEdgeContrast the error is not carried in.
inline std::int8_t CarryMask(int a, int b, int c, int d) {
  const int sum = std::abs(a - c) + std::abs(a - b) + std::abs(d - c) + std::abs(d - b);
  return sum > kEdgeContrast ? 0 : -1;
}

void CarryMasksPlain(const std::uint8_t* line, const std::uint8_t* below, std::uint64_t from, std::uint64_t pixel,
                     std::int8_t* carry) {
  for (std::uint64_t j = from; j + 1 < pixel; ++j) carry[j] = CarryMask(line[j], line[j + 1], below[j], below[j + 1]);
  if (pixel > 0) carry[pixel - 1] = CarryMask(line[pixel - 1], line[pixel - 1], below[pixel - 1], below[pixel - 1]);
}

#if defined(__i386__) || defined(__x86_64__)
__attribute__((target("sse2"))) inline __m128i AbsoluteDifference(__m128i x, __m128i y) {
  return _mm_or_si128(_mm_subs_epu8(x, y), _mm_subs_epu8(y, x));
}

__attribute__((target("sse2"))) inline __m128i LoadSixteen(const std::uint8_t* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// Sixteen pixels at a time; the pixels whose right neighbours lie beyond the
// line are left to the plain form.
__attribute__((target("sse2"))) std::uint64_t CarryMasksSse2(const std::uint8_t* line, const std::uint8_t* below,
                                                             std::uint64_t pixel, std::int8_t* carry) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i limit = _mm_set1_epi16(kEdgeContrast);
  std::uint64_t j = 0;
  for (; j + 17 <= pixel; j += 16) {
    const __m128i a = LoadSixteen(line + j), b = LoadSixteen(line + j + 1);
    const __m128i c = LoadSixteen(below + j), d = LoadSixteen(below + j + 1);
    const __m128i ac = AbsoluteDifference(a, c), ab = AbsoluteDifference(a, b);
    const __m128i dc = AbsoluteDifference(d, c), db = AbsoluteDifference(d, b);
    const __m128i low = _mm_add_epi16(_mm_add_epi16(_mm_unpacklo_epi8(ac, zero), _mm_unpacklo_epi8(ab, zero)),
                                      _mm_add_epi16(_mm_unpacklo_epi8(dc, zero), _mm_unpacklo_epi8(db, zero)));
    const __m128i high = _mm_add_epi16(_mm_add_epi16(_mm_unpackhi_epi8(ac, zero), _mm_unpackhi_epi8(ab, zero)),
                                       _mm_add_epi16(_mm_unpackhi_epi8(dc, zero), _mm_unpackhi_epi8(db, zero)));
    // -1 where the sum is at most the limit.
    const __m128i keep = _mm_packs_epi16(_mm_cmpgt_epi16(_mm_add_epi16(limit, _mm_set1_epi16(1)), low),
                                         _mm_cmpgt_epi16(_mm_add_epi16(limit, _mm_set1_epi16(1)), high));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(carry + j), keep);
  }
  return j;
}
#endif

void CarryMasks(const std::uint8_t* line, const std::uint8_t* below, std::uint64_t pixel, std::int8_t* carry,
                std::uint32_t features) {
  std::uint64_t from = 0;
#if defined(__i386__) || defined(__x86_64__)
  if ((features & kFeatureSse2) != 0) from = CarryMasksSse2(line, below, pixel, carry);
#else
  (void)features;
#endif
  CarryMasksPlain(line, below, from, pixel, carry);
}

void GrayToErrorDiffusion(StageContext& context) {
  const auto block = ReadBlock<PixelCountBlock>(context);
  auto* state = StageStateOf<ErrorDiffusionState>(context);
  const std::uint64_t pixel = block.Pixel;
  const std::uint64_t lines = WholeLines(context.input_size, pixel);
  const std::uint64_t out_bytes = lines * pixel / 8;
  if (!EnsureOutput(context, out_bytes)) return;
  std::uint8_t* out = context.output;
  std::fill_n(out, static_cast<std::size_t>(out_bytes + 1), std::uint8_t{0xFF});
  try {
    if (state->carry.size() < lines * pixel) state->carry.resize(static_cast<std::size_t>(lines * pixel));
  } catch (const std::bad_alloc&) {
    FailStage(context, kStatusNoMemory, kErrorNoMemory);
    return;
  }
  for (std::uint64_t l = 0; l < lines; ++l) {
    const std::uint8_t* line = context.input + l * pixel;
    CarryMasks(line, l + 1 < lines ? line + pixel : line, pixel, state->carry.data() + l * pixel,
               context.processor_features);
  }

  std::int16_t* first = state->rows.get();
  std::int16_t* second = first + state->row_length;
  if (state->line_counter == 0 && lines > 0) {
    std::fill_n(first, static_cast<std::size_t>(2 * state->row_length), std::int16_t{-1});
  }
  auto job = [&](std::uint64_t l) {
    // Even page lines read the first row and write the second; odd ones the reverse.
    const bool even = (state->line_counter + l) % 2 == 0;
    const std::uint8_t* line = context.input + l * pixel;
    return LineJob{line, state->carry.data() + l * pixel, even ? first : second, even ? second : first, l * pixel};
  };
  std::uint64_t l = 0;
  for (; l + kWaveLines <= lines; l += kWaveLines) {
    LineJob jobs[kWaveLines];
    for (std::uint64_t k = 0; k < kWaveLines; ++k) jobs[k] = job(l + k);
    DiffuseLines(jobs, pixel, out);
  }
  for (; l < lines; ++l) {
    const LineJob jobs[1] = {job(l)};
    DiffuseLines(jobs, pixel, out);
  }
  state->line_counter += lines;
  context.output_size = static_cast<std::size_t>(out_bytes);
}

}  // namespace

const StageFunctions kErrorDiffusionStage{&PrepareErrorDiffusion, &ResetErrorDiffusion,
                                          &GrayToErrorDiffusion, &DestroyErrorDiffusion};

}  // namespace pw::engine
