// Error diffusion's lane kernel with SSE2: eight lines to a vector.
#include "imaging/pixel/error_diffusion_lanes.h"

#ifdef PW_HAS_DIFFUSION_LANES

#include <emmintrin.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace pw::engine {
namespace {

#pragma GCC push_options
#pragma GCC target("sse2")

#include "imaging/pixel/error_diffusion_lane_kernel.h"

// The vector operations the lane kernel is built with: eight 16-bit lanes, one per line of a
// group.
struct Sse2Lanes {
  using V = __m128i;
  static constexpr std::uint64_t kLanes = 8;
  // Load and Store use the aligned forms, so their addresses must be multiples of this.
  static constexpr std::size_t kAlign = 16;

  static V Load(const std::int16_t* p) { return _mm_load_si128(reinterpret_cast<const V*>(p)); }
  static void Store(std::int16_t* p, V v) { _mm_store_si128(reinterpret_cast<V*>(p), v); }
  static V Set1(std::int16_t x) { return _mm_set1_epi16(x); }
  static V Add(V a, V b) { return _mm_add_epi16(a, b); }
  static V Sub(V a, V b) { return _mm_sub_epi16(a, b); }
  static V And(V a, V b) { return _mm_and_si128(a, b); }
  static V AndNot(V mask, V x) { return _mm_andnot_si128(mask, x); }
  static V Or(V a, V b) { return _mm_or_si128(a, b); }
  static V CmpGt(V a, V b) { return _mm_cmpgt_epi16(a, b); }
  static V CmpEq(V a, V b) { return _mm_cmpeq_epi16(a, b); }
  template <int kBits>
  static V ShiftLeft(V a) {
    return _mm_slli_epi16(a, kBits);
  }
  template <int kBits>
  static V ShiftRight(V a) {
    return _mm_srai_epi16(a, kBits);
  }
  // Moves every lane up one place and puts before's lane 7 into lane 0: the two-byte shift moves
  // lane i to lane i + 1, and the fourteen-byte right shift brings before's top lane down to lane
  // 0.
  static V ShiftInLane(V lanes, V before) { return _mm_or_si128(_mm_slli_si128(lanes, 2), _mm_srli_si128(before, 14)); }
  // The same shift, with lane 0 set to value instead.
  static V ShiftInValue(V lanes, std::int16_t value) { return _mm_insert_epi16(_mm_slli_si128(lanes, 2), value, 0); }
  static std::int16_t LastLane(V v) { return static_cast<std::int16_t>(_mm_extract_epi16(v, 7)); }

  static V UnpackLo8(V a, V b) { return _mm_unpacklo_epi8(a, b); }
  static V UnpackHi8(V a, V b) { return _mm_unpackhi_epi8(a, b); }
  static V UnpackLo32(V a, V b) { return _mm_unpacklo_epi32(a, b); }
  static V UnpackHi32(V a, V b) { return _mm_unpackhi_epi32(a, b); }
  static V Packs(V a, V b) { return _mm_packs_epi16(a, b); }
  template <class Bytes>
  static V LoadLanePairs(const LineJob* g, Bytes LineJob::*field, std::uint64_t at, std::uint64_t i) {
    // Lane k reads from at - 2k (lane 2i from at - 4i, lane 2i + 1 from at - 4i - 2), so each line
    // runs two pixels behind the one before it.
    return _mm_set_epi64x(EightBytes(g[2 * i + 1].*field + at - 4 * i - 2), EightBytes(g[2 * i].*field + at - 4 * i));
  }
  static void StoreLanePairs(V pair, const LineJob* g, std::uint64_t at, std::uint64_t i) {
    _mm_storel_epi64(reinterpret_cast<V*>(g[2 * i].dark + at - 4 * i), pair);
    _mm_storel_epi64(reinterpret_cast<V*>(g[2 * i + 1].dark + at - 4 * i - 2), _mm_unpackhi_epi64(pair, pair));
  }
};

// Each call starts where the last stopped. For example, with 45 lines, groups of 32 take 32 lines,
// 16 do not fit in the 13 left, groups of 8 take 8, and 5 are left to the caller.
std::uint64_t DiffuseAll(const LineJob* jobs, std::uint64_t lines, std::uint64_t pixel) {
  // Four vectors keep the processor busy; more gain nothing.
  std::uint64_t done = DiffuseGroups<Sse2Lanes, 4>(jobs, 0, lines, pixel);
  done = DiffuseGroups<Sse2Lanes, 2>(jobs, done, lines, pixel);
  return DiffuseGroups<Sse2Lanes, 1>(jobs, done, lines, pixel);
}

#pragma GCC pop_options

}  // namespace

// The stage calls this only with SSE2 present and pixel at most kLanesMaxPixel.
std::uint64_t DiffuseLaneGroupsSse2(const LineJob* jobs, std::uint64_t lines, std::uint64_t pixel) {
  return DiffuseAll(jobs, lines, pixel);
}

}  // namespace pw::engine

#endif
