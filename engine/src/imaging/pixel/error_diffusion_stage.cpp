// Stage 15 "Gray 8 to Error Diffusion": error diffusion that stops at strong edges.
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>


#include "imaging/chain/processor_features.h"
#include "imaging/chain/stage_catalog.h"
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

// One line of a block and where its pixels go.
struct LineJob {
  const std::uint8_t* line;
  const std::int8_t* carry;   // the line's carry masks
  const std::int16_t* up;     // the previous line's errors
  std::int16_t* cur;          // this line's errors
  std::uint8_t* dark;         // the line's dark flags
};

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
void DiffuseLines(const LineJob (&jobs)[kLines], std::uint64_t pixel) {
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

#ifdef PW_HAS_SSE2_KERNELS
// Lines as the lanes of vectors of eight, each line two pixels behind the
// line before, as in DiffuseLines: at step s the line k of the group works on
// pixel s - 2k. A line's upper errors are then the line before's errors of
// the last three steps, so the whole recurrence stays in registers; only the
// line above the group is read from its row, and only the group's last line's
// errors are stored, the one row the next group reads. One step of a vector
// is a long chain of dependent operations: a second vector (the next eight
// lines, fed by the first vector's last lane of the step before) gives the
// processor independent work beside it.
constexpr std::uint64_t kVectorLanes = 8;
// Lane positions are 16-bit.
constexpr std::uint64_t kVectorMaxPixel = 30000;

__attribute__((target("sse2"))) inline __m128i Blend(__m128i mask, __m128i yes, __m128i no) {
  return _mm_or_si128(_mm_and_si128(mask, yes), _mm_andnot_si128(mask, no));
}

// Transposes eight rows of eight bytes (the low halves of `rows`): afterwards
// rows[2c] and rows[2c+1] hold columns 2c and 2c+1 in their low and high halves.
__attribute__((target("sse2"))) inline void TransposeEightByEight(__m128i (&rows)[8]) {
  const __m128i t0 = _mm_unpacklo_epi8(rows[0], rows[1]), t1 = _mm_unpacklo_epi8(rows[2], rows[3]);
  const __m128i t2 = _mm_unpacklo_epi8(rows[4], rows[5]), t3 = _mm_unpacklo_epi8(rows[6], rows[7]);
  const __m128i u0 = _mm_unpacklo_epi16(t0, t1), u1 = _mm_unpackhi_epi16(t0, t1);
  const __m128i u2 = _mm_unpacklo_epi16(t2, t3), u3 = _mm_unpackhi_epi16(t2, t3);
  const __m128i pairs[4] = {_mm_unpacklo_epi32(u0, u2), _mm_unpackhi_epi32(u0, u2), _mm_unpacklo_epi32(u1, u3),
                            _mm_unpackhi_epi32(u1, u3)};
  for (int c = 0; c < 4; ++c) {
    rows[2 * c] = pairs[c];
    rows[2 * c + 1] = _mm_srli_si128(pairs[c], 8);
  }
}

// `lanes` shifted up by one lane, lane 0 taken from lane 7 of `before`.
__attribute__((target("sse2"))) inline __m128i ShiftInLane(__m128i lanes, __m128i before) {
  return _mm_or_si128(_mm_slli_si128(lanes, 2), _mm_srli_si128(before, 14));
}

template <std::size_t kVectors>
__attribute__((target("sse2"))) void DiffuseLanesSse2(const LineJob (&jobs)[kVectors * kVectorLanes],
                                                     std::uint64_t pixel) {
  constexpr std::uint64_t kLines = kVectors * kVectorLanes;
  constexpr std::uint64_t kSkew = 2 * (kLines - 1);
  const std::uint64_t steps = pixel + kSkew;
  const std::int16_t* up = jobs[0].up;  // the line above the group
  std::int16_t* last_row = jobs[kLines - 1].cur;
  // A lane that has not started holds its row's first value: its left error,
  // and the upper-left error of the lane after it.
  __m128i e1[kVectors], e2[kVectors], e3[kVectors], lag[kVectors];
  for (std::size_t v = 0; v < kVectors; ++v) {
    const LineJob* g = jobs + v * kVectorLanes;
    e1[v] = _mm_setr_epi16(g[0].cur[0], g[1].cur[0], g[2].cur[0], g[3].cur[0], g[4].cur[0], g[5].cur[0],
                           g[6].cur[0], g[7].cur[0]);
    e2[v] = e3[v] = e1[v];
    const auto first = static_cast<std::int16_t>(2 * kVectorLanes * v);
    lag[v] = _mm_add_epi16(_mm_set1_epi16(first), _mm_setr_epi16(0, 2, 4, 6, 8, 10, 12, 14));
  }
  const __m128i last_pixel = _mm_set1_epi16(static_cast<std::int16_t>(pixel - 1));
  const __m128i pixels = _mm_set1_epi16(static_cast<std::int16_t>(pixel));
  const __m128i minus_one = _mm_set1_epi16(-1);
  const __m128i fifteen = _mm_set1_epi16(15);
  const __m128i limit_dark = _mm_set1_epi16(127);
  const __m128i past_white = _mm_set1_epi16(256);
  const __m128i full = _mm_set1_epi16(255);
  const __m128i zero = _mm_setzero_si128();
  // Eight steps a round. Inside the lines every lane's eight bytes are one
  // load, turned into step vectors by a transpose; at the two ends, where
  // some lanes have no pixel, the bytes are gathered one by one.
  for (std::uint64_t s0 = 0; s0 < steps; s0 += 8) {
    const bool inside = s0 >= kSkew && s0 + 8 <= pixel;
    __m128i darkness[kVectors][8], carry[kVectors][8];
    for (std::size_t v = 0; v < kVectors; ++v) {
      const LineJob* g = jobs + v * kVectorLanes;
      const std::uint64_t behind = 2 * kVectorLanes * v;  // the vector's first lane's lag
      if (inside) {
        for (std::uint64_t k = 0; k < kVectorLanes; ++k) {
          const std::uint64_t at = s0 - behind - 2 * k;
          darkness[v][k] = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(g[k].line + at));
          carry[v][k] = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(g[k].carry + at));
        }
        TransposeEightByEight(darkness[v]);
        TransposeEightByEight(carry[v]);
        for (int c = 0; c < 8; ++c) {
          darkness[v][c] = _mm_sub_epi16(full, _mm_unpacklo_epi8(darkness[v][c], zero));
          carry[v][c] = _mm_srai_epi16(_mm_unpacklo_epi8(carry[v][c], carry[v][c]), 8);
        }
      } else {
        alignas(16) std::int16_t d[8][8] = {};
        alignas(16) std::int16_t m[8][8] = {};
        for (std::uint64_t c = 0; c < 8; ++c) {
          for (std::uint64_t k = 0; k < kVectorLanes; ++k) {
            const std::uint64_t s = s0 + c;
            const std::uint64_t lane_lag = behind + 2 * k;
            if (s < lane_lag || s - lane_lag >= pixel) continue;
            d[c][k] = static_cast<std::int16_t>(255 - g[k].line[s - lane_lag]);
            m[c][k] = g[k].carry[s - lane_lag];
          }
          darkness[v][c] = _mm_load_si128(reinterpret_cast<const __m128i*>(d[c]));
          carry[v][c] = _mm_load_si128(reinterpret_cast<const __m128i*>(m[c]));
        }
      }
    }
    __m128i dark[kVectors][8];
    const std::uint64_t round = std::min<std::uint64_t>(8, steps - s0);
    // Inside the lines every lane has a pixel and none is its line's last: the
    // steps there skip the masks that only the two ends need.
    auto run_steps = [&](auto inside_lines) __attribute__((target("sse2"))) {
      constexpr bool kInside = decltype(inside_lines)::value;
      __m128i above_left[kVectors], above[kVectors], above_right[kVectors];
      for (std::uint64_t c = 0; c < round; ++c) {
        const std::uint64_t s = s0 + c;
        const __m128i step = _mm_set1_epi16(static_cast<std::int16_t>(s));
        // Lane 0 of the first vector takes the line above from its row (the row ends at index pixel).
        const std::uint64_t j0 = s < pixel ? s : pixel - 1;
        const int row_left = up[j0];
        const int row_above = up[std::min(j0 + 1, pixel)];
        const int row_right = up[std::min(j0 + 2, pixel)];
        __m128i next[kVectors];
        for (std::size_t v = 0; v < kVectors; ++v) {
          // Each lane's upper errors are the lane before's; the first lane's come
          // from the row (first vector) or from the vector before's last lane.
          // Inside the lines a step's upper-left and upper errors are the step
          // before's upper and upper-right ones: only the upper-right is new.
          if (!kInside || c == 0) {
            above_left[v] = v == 0 ? _mm_insert_epi16(_mm_slli_si128(e3[0], 2), row_left, 0)
                                   : ShiftInLane(e3[v], e3[v - 1]);
            above[v] = v == 0 ? _mm_insert_epi16(_mm_slli_si128(e2[0], 2), row_above, 0)
                              : ShiftInLane(e2[v], e2[v - 1]);
          } else {
            above_left[v] = above[v];
            above[v] = above_right[v];
          }
          above_right[v] = v == 0 ? _mm_insert_epi16(_mm_slli_si128(e1[0], 2), row_right, 0)
                                  : ShiftInLane(e1[v], e1[v - 1]);
          // a + 5b + 3c; the last pixel of a line takes its upper-left error for all three: 9a.
          __m128i upper =
              _mm_add_epi16(_mm_add_epi16(above_left[v], _mm_add_epi16(_mm_slli_epi16(above[v], 2), above[v])),
                            _mm_add_epi16(_mm_slli_epi16(above_right[v], 1), above_right[v]));
          __m128i active = minus_one;
          if constexpr (!kInside) {
            const __m128i j = _mm_sub_epi16(step, lag[v]);
            active = _mm_and_si128(_mm_cmpgt_epi16(j, minus_one), _mm_cmpgt_epi16(pixels, j));
            const __m128i last = _mm_cmpeq_epi16(j, last_pixel);
            upper = Blend(last, _mm_add_epi16(_mm_slli_epi16(above_left[v], 3), above_left[v]), upper);
          }
          const __m128i sum = _mm_add_epi16(_mm_sub_epi16(_mm_slli_epi16(e1[v], 3), e1[v]), upper);
          // Division by 16 truncating toward zero.
          const __m128i t = _mm_srai_epi16(_mm_add_epi16(sum, _mm_and_si128(_mm_srai_epi16(sum, 15), fifteen)), 4);
          const __m128i n = _mm_add_epi16(darkness[v][c], _mm_and_si128(t, carry[v][c]));
          const __m128i is_dark = _mm_cmpgt_epi16(n, limit_dark);
          const __m128i in_range = _mm_and_si128(_mm_cmpgt_epi16(n, minus_one), _mm_cmpgt_epi16(past_white, n));
          const __m128i error = _mm_and_si128(_mm_sub_epi16(n, _mm_and_si128(is_dark, full)), in_range);
          if constexpr (kInside) {
            next[v] = error;
            dark[v][c] = _mm_packs_epi16(is_dark, zero);
          } else {
            next[v] = Blend(active, error, e1[v]);
            dark[v][c] = _mm_packs_epi16(_mm_and_si128(is_dark, active), zero);
          }
        }
        if (s >= kSkew) last_row[s - kSkew + 1] = static_cast<std::int16_t>(_mm_extract_epi16(next[kVectors - 1], 7));
        for (std::size_t v = 0; v < kVectors; ++v) {
          e3[v] = e2[v];
          e2[v] = e1[v];
          e1[v] = next[v];
        }
      }
    };
    if (inside) {
      run_steps(std::true_type{});
    } else {
      run_steps(std::false_type{});
    }
    // The flags back to their lines: rows of steps become rows of lanes.
    for (std::size_t v = 0; v < kVectors; ++v) {
      const LineJob* g = jobs + v * kVectorLanes;
      const std::uint64_t behind = 2 * kVectorLanes * v;
      if (inside) {
        TransposeEightByEight(dark[v]);
        for (std::uint64_t k = 0; k < kVectorLanes; ++k) {
          _mm_storel_epi64(reinterpret_cast<__m128i*>(g[k].dark + s0 - behind - 2 * k), dark[v][k]);
        }
      } else {
        for (std::uint64_t c = 0; c < round; ++c) {
          alignas(16) std::uint8_t flags[16];
          _mm_store_si128(reinterpret_cast<__m128i*>(flags), dark[v][c]);
          for (std::uint64_t k = 0; k < kVectorLanes; ++k) {
            const std::uint64_t s = s0 + c;
            const std::uint64_t lane_lag = behind + 2 * k;
            if (s >= lane_lag && s - lane_lag < pixel) g[k].dark[s - lane_lag] = flags[k];
          }
        }
      }
    }
  }
}
#endif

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
    return LineJob{line, state->carry.data() + l * pixel, even ? first : second, even ? second : first,
                   state->dark.data() + l * pixel};
  };
  std::uint64_t l = 0;
#ifdef PW_HAS_SSE2_KERNELS
  if ((context.processor_features & kFeatureSse2) != 0 && pixel <= kVectorMaxPixel) {
    for (; l + 2 * kVectorLanes <= lines; l += 2 * kVectorLanes) {
      LineJob jobs[2 * kVectorLanes];
      for (std::uint64_t k = 0; k < 2 * kVectorLanes; ++k) jobs[k] = job(l + k);
      DiffuseLanesSse2<2>(jobs, pixel);
    }
    for (; l + kVectorLanes <= lines; l += kVectorLanes) {
      LineJob jobs[kVectorLanes];
      for (std::uint64_t k = 0; k < kVectorLanes; ++k) jobs[k] = job(l + k);
      DiffuseLanesSse2<1>(jobs, pixel);
    }
  }
#endif
  for (; l + kWaveLines <= lines; l += kWaveLines) {
    LineJob jobs[kWaveLines];
    for (std::uint64_t k = 0; k < kWaveLines; ++k) jobs[k] = job(l + k);
    DiffuseLines(jobs, pixel);
  }
  for (; l < lines; ++l) {
    const LineJob jobs[1] = {job(l)};
    DiffuseLines(jobs, pixel);
  }
  PackDarkFlags(state->dark.data(), out_bytes, context.output, context.processor_features);
  state->line_counter += lines;
  context.output_size = static_cast<std::size_t>(out_bytes);
}

}  // namespace

const StageFunctions kErrorDiffusionStage{&PrepareErrorDiffusion, &ResetErrorDiffusion,
                                          &GrayToErrorDiffusion, &DestroyErrorDiffusion};

}  // namespace pw::engine
