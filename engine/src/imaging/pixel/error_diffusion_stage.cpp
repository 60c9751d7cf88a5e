// Stage 15 "Gray 8 to Error Diffusion": error diffusion that stops at strong edges.
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

#include "imaging/chain/processor_features.h"
#include "imaging/chain/stage_catalog.h"
#include "imaging/pixel/error_diffusion_lanes.h"
#include "imaging/pixel/pixel_blocks.h"
#include "imaging/pixel/threshold_bits.h"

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
  // Per pixel of the current block: 0xFF dark, 0 light. The serial chain
  // stores a byte per pixel; the bits are packed afterwards, sixteen at a time.
  std::vector<std::uint8_t> dark;
  std::vector<LineJob> jobs;  // the block's lines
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

// What a darkened pixel n becomes: its error times 256 plus its flag (0xFF
// dark). Above 255 dark and below 0 light, both without error; else dark from
// 128 on with the error n - 255, light below with the error n. Errors stay
// within -127..127, so the diffused part t does too and n = darkness + t lies
// within -127..382; the table covers -128..383. One look-up in place of the
// compares keeps the per-pixel work small.
struct DiffusionOutcomes {
  static constexpr int kLow = -128;
  static constexpr int kHigh = 383;
  std::int32_t value[kHigh - kLow + 1];
  constexpr DiffusionOutcomes() : value{} {
    for (int n = kLow; n <= kHigh; ++n) {
      const bool dark = n >= 128;
      int error = dark ? n - 255 : n;
      if (n < 0 || n > 255) error = 0;
      value[n - kLow] = error * 256 + (dark ? 0xFF : 0);
    }
  }
  std::int32_t Of(int n) const { return value[n - kLow]; }
};
inline constexpr DiffusionOutcomes kOutcomes;

// Pixel j of a line; kLast for the line's last pixel, which takes its upper
// left error for the two right-hand upper values and itself for its right
// neighbour. `left` carries the error of the pixel to the left in a register
// (it is also stored in the row for the next line). Written without
// data-dependent branches: mid-grey areas would make them unpredictable.
// A line's running values: the error of the pixel to the left, and the line
// above's errors above-left and above of the next pixel, which slide along so
// that each pixel loads one new value of the line above.
struct LineCarry {
  int left;
  int up0;  // up[j]
  int up1;  // up[j + 1]
};

template <bool kLast>
inline void DiffusePixel(const LineJob& job, std::uint64_t j, LineCarry& c) {
  const int n0 = 255 - job.line[j];
  const int right_up = kLast ? c.up0 : c.up1;
  const int far_up = kLast ? c.up0 : job.up[j + 2];
  const int t = (7 * c.left + c.up0 + 5 * right_up + 3 * far_up) / 16;  // truncates toward zero
  const int n = n0 + (t & job.carry[j]);
  const std::int32_t outcome = kOutcomes.Of(n);
  const int error = outcome >> 8;
  job.cur[j + 1] = static_cast<std::int16_t>(error);
  c.left = error;
  c.up0 = right_up;
  c.up1 = far_up;
  job.dark[j] = static_cast<std::uint8_t>(outcome);
}

// kLines lines at once, each two pixels behind the line above: a line needs
// the errors of the line above up to the pixel above-right, and it overwrites
// the row two lines up only where the line between has already read it. The
// error chains of the lines are independent, so the processor runs them side
// by side.
template <std::size_t kLines>
void DiffuseLines(const LineJob* jobs, std::uint64_t pixel) {
  constexpr std::uint64_t kLag = 2;
  LineCarry carry[kLines] = {};
  // Step s runs pixel s - 2k of line k, where the line has one. A line reads
  // the line above from its first pixel on, once that line has written it.
  auto checked_step = [&](std::uint64_t s) {
    [&]<std::size_t... k>(std::index_sequence<k...>) {
      (([&] {
         if (s < kLag * k) return;
         const std::uint64_t j = s - kLag * k;
         if (j == 0) carry[k] = LineCarry{jobs[k].cur[0], jobs[k].up[0], jobs[k].up[1]};
         if (j + 1 < pixel) {
           DiffusePixel<false>(jobs[k], j, carry[k]);
         } else if (j + 1 == pixel) {
           DiffusePixel<true>(jobs[k], j, carry[k]);
         }
       }()),
       ...);
    }(std::make_index_sequence<kLines>{});
  };
  const std::uint64_t steps = pixel + kLag * (kLines - 1);
  std::uint64_t s = 0;
  for (; s <= kLag * (kLines - 1) && s < steps; ++s) checked_step(s);
  // Here every line is past its first pixel and before its last one: no checks.
  for (; s + 1 < pixel; ++s) {
    [&]<std::size_t... k>(std::index_sequence<k...>) {
      (DiffusePixel<false>(jobs[k], s - kLag * k, carry[k]), ...);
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

#ifdef PW_HAS_SSE2_KERNELS
__attribute__((target("sse2"))) inline __m128i AbsoluteDifference(__m128i x, __m128i y) {
  return _mm_or_si128(_mm_subs_epu8(x, y), _mm_subs_epu8(y, x));
}

__attribute__((target("sse2"))) inline __m128i LoadSixteen(const std::uint8_t* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// Sixteen pixels at a time; the pixels whose right neighbours lie beyond the
// line are left to the plain form. The four differences are summed in bytes
// that stop at 255: a sum that stops there was above the limit anyway.
__attribute__((target("sse2"))) std::uint64_t CarryMasksSse2(const std::uint8_t* line, const std::uint8_t* below,
                                                             std::uint64_t pixel, std::int8_t* carry) {
  static_assert(kEdgeContrast < 255);
  const __m128i limit = _mm_set1_epi8(kEdgeContrast);
  const __m128i zero = _mm_setzero_si128();
  std::uint64_t j = 0;
  for (; j + 17 <= pixel; j += 16) {
    const __m128i a = LoadSixteen(line + j), b = LoadSixteen(line + j + 1);
    const __m128i c = LoadSixteen(below + j), d = LoadSixteen(below + j + 1);
    const __m128i sum = _mm_adds_epu8(_mm_adds_epu8(AbsoluteDifference(a, c), AbsoluteDifference(a, b)),
                                      _mm_adds_epu8(AbsoluteDifference(d, c), AbsoluteDifference(d, b)));
    // -1 where the sum is at most the limit.
    const __m128i keep = _mm_cmpeq_epi8(_mm_subs_epu8(sum, limit), zero);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(carry + j), keep);
  }
  return j;
}
#endif

void CarryMasks(const std::uint8_t* line, const std::uint8_t* below, std::uint64_t pixel, std::int8_t* carry,
                std::uint32_t features) {
  std::uint64_t from = 0;
#ifdef PW_HAS_SSE2_KERNELS
  if ((features & kFeatureSse2) != 0) from = CarryMasksSse2(line, below, pixel, carry);
#else
  (void)features;
#endif
  CarryMasksPlain(line, below, from, pixel, carry);
}

#ifdef PW_HAS_SSE2_KERNELS
// Two output bytes a round from the top bits of sixteen flags; answers how many it wrote.
__attribute__((target("sse2"))) std::uint64_t PackDarkFlagsSse2(const std::uint8_t* dark, std::uint64_t out_bytes,
                                                                std::uint8_t* out) {
  std::uint64_t k = 0;
  for (; k + 2 <= out_bytes; k += 2) {
    const auto mask = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(dark + 8 * k))));
    out[k] = kReversedBits.value[mask & 0xFF];
    out[k + 1] = kReversedBits.value[mask >> 8];
  }
  return k;
}
#endif

// Output bits run MSB first through the block, one per pixel; pixels that do
// not fill a last whole byte are dropped.
void PackDarkFlags(const std::uint8_t* dark, std::uint64_t out_bytes, std::uint8_t* out, std::uint32_t features) {
  std::uint64_t k = 0;
#ifdef PW_HAS_SSE2_KERNELS
  if ((features & kFeatureSse2) != 0) k = PackDarkFlagsSse2(dark, out_bytes, out);
#else
  (void)features;
#endif
  for (; k < out_bytes; ++k) {
    unsigned bits = 0;
    for (unsigned b = 0; b < 8; ++b) bits |= (dark[8 * k + b] & 1u) << (7 - b);
    out[k] = static_cast<std::uint8_t>(bits);
  }
}

void GrayToErrorDiffusion(StageContext& context) {
  const auto block = ReadBlock<PixelCountBlock>(context);
  auto* state = StageStateOf<ErrorDiffusionState>(context);
  const std::uint64_t pixel = block.Pixel;
  const std::uint64_t lines = WholeLines(context.input_size, pixel);
  const std::uint64_t out_bytes = lines * pixel / 8;
  if (!EnsureOutput(context, out_bytes)) return;
  try {
    if (state->carry.size() < lines * pixel) {
      state->carry.resize(static_cast<std::size_t>(lines * pixel));
      state->dark.resize(static_cast<std::size_t>(lines * pixel));
    }
    if (state->jobs.size() < lines) state->jobs.resize(static_cast<std::size_t>(lines));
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
  LineJob* jobs = state->jobs.data();
  for (std::uint64_t l = 0; l < lines; ++l) {
    // Even page lines read the first row and write the second; odd ones the reverse.
    const bool even = (state->line_counter + l) % 2 == 0;
    jobs[l] = LineJob{context.input + l * pixel, state->carry.data() + l * pixel, even ? first : second,
                      even ? second : first, state->dark.data() + l * pixel};
  }
  std::uint64_t l = 0;
#ifdef PW_HAS_DIFFUSION_LANES
  if ((context.processor_features & kFeatureSse2) != 0 && pixel <= kLanesMaxPixel) {
    if ((context.processor_features & kFeatureAvx2) != 0) l = DiffuseLaneGroupsAvx2(jobs, lines, pixel);
    l += DiffuseLaneGroupsSse2(jobs + l, lines - l, pixel);
  }
#endif
  for (; l + kWaveLines <= lines; l += kWaveLines) DiffuseLines<kWaveLines>(jobs + l, pixel);
  for (; l < lines; ++l) DiffuseLines<1>(jobs + l, pixel);
  PackDarkFlags(state->dark.data(), out_bytes, context.output, context.processor_features);
  state->line_counter += lines;
  context.output_size = static_cast<std::size_t>(out_bytes);
}

}  // namespace

const StageFunctions kErrorDiffusionStage{&PrepareErrorDiffusion, &ResetErrorDiffusion,
                                          &GrayToErrorDiffusion, &DestroyErrorDiffusion};

}  // namespace pw::engine
