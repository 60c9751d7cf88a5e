// Error diffusion's lane kernel with AVX2: sixteen lines to a vector, half the operations per line of SSE2's.
#include "imaging/pixel/error_diffusion_lanes.h"

#ifdef PW_HAS_DIFFUSION_LANES

#include <immintrin.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace pw::engine {
namespace {

#pragma GCC push_options
#pragma GCC target("avx2")

#include "imaging/pixel/error_diffusion_lane_kernel.h"

struct Avx2Lanes {
  using V = __m256i;
  static constexpr std::uint64_t kLanes = 16;
  static constexpr std::size_t kAlign = 32;

  static V Load(const std::int16_t* p) { return _mm256_load_si256(reinterpret_cast<const V*>(p)); }
  static void Store(std::int16_t* p, V v) { _mm256_store_si256(reinterpret_cast<V*>(p), v); }
  static V Set1(std::int16_t x) { return _mm256_set1_epi16(x); }
  static V Add(V a, V b) { return _mm256_add_epi16(a, b); }
  static V Sub(V a, V b) { return _mm256_sub_epi16(a, b); }
  static V And(V a, V b) { return _mm256_and_si256(a, b); }
  static V AndNot(V mask, V x) { return _mm256_andnot_si256(mask, x); }
  static V Or(V a, V b) { return _mm256_or_si256(a, b); }
  static V CmpGt(V a, V b) { return _mm256_cmpgt_epi16(a, b); }
  static V CmpEq(V a, V b) { return _mm256_cmpeq_epi16(a, b); }
  template <int kBits>
  static V ShiftLeft(V a) {
    return _mm256_slli_epi16(a, kBits);
  }
  template <int kBits>
  static V ShiftRight(V a) {
    return _mm256_srai_epi16(a, kBits);
  }
  // Byte shifts stay within each 128-bit half: the low half takes its
  // incoming lane from before's high half, the high half from the lanes' low one.
  static V ShiftInLane(V lanes, V before) {
    return _mm256_alignr_epi8(lanes, _mm256_permute2x128_si256(lanes, before, 0x03), 14);
  }
  static V ShiftInValue(V lanes, std::int16_t value) { return ShiftInLane(lanes, _mm256_set1_epi16(value)); }
  static std::int16_t LastLane(V v) { return static_cast<std::int16_t>(_mm256_extract_epi16(v, 15)); }

  static V UnpackLo8(V a, V b) { return _mm256_unpacklo_epi8(a, b); }
  static V UnpackHi8(V a, V b) { return _mm256_unpackhi_epi8(a, b); }
  static V UnpackLo32(V a, V b) { return _mm256_unpacklo_epi32(a, b); }
  static V UnpackHi32(V a, V b) { return _mm256_unpackhi_epi32(a, b); }
  static V Packs(V a, V b) { return _mm256_packs_epi16(a, b); }
  // Lanes 2i and 2i + 1 in the low half, 2i + 8 and 2i + 9 in the high one:
  // the byte work then runs on both halves at once.
  template <class Bytes>
  static V LoadLanePairs(const LineJob* g, Bytes LineJob::*field, std::uint64_t at, std::uint64_t i) {
    return _mm256_set_epi64x(EightBytes(g[2 * i + 9].*field + at - 4 * i - 18),
                             EightBytes(g[2 * i + 8].*field + at - 4 * i - 16),
                             EightBytes(g[2 * i + 1].*field + at - 4 * i - 2), EightBytes(g[2 * i].*field + at - 4 * i));
  }
  static void StoreLanePairs(V pair, const LineJob* g, std::uint64_t at, std::uint64_t i) {
    const __m128i low = _mm256_castsi256_si128(pair);
    const __m128i high = _mm256_extracti128_si256(pair, 1);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(g[2 * i].dark + at - 4 * i), low);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(g[2 * i + 1].dark + at - 4 * i - 2), _mm_unpackhi_epi64(low, low));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(g[2 * i + 8].dark + at - 4 * i - 16), high);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(g[2 * i + 9].dark + at - 4 * i - 18), _mm_unpackhi_epi64(high, high));
  }
};

std::uint64_t DiffuseAll(const LineJob* jobs, std::uint64_t lines, std::uint64_t pixel) {
  // Two vectors: a third or fourth no longer fits the sixteen registers.
  std::uint64_t done = DiffuseGroups<Avx2Lanes, 2>(jobs, 0, lines, pixel);
  return DiffuseGroups<Avx2Lanes, 1>(jobs, done, lines, pixel);
}

#pragma GCC pop_options

}  // namespace

std::uint64_t DiffuseLaneGroupsAvx2(const LineJob* jobs, std::uint64_t lines, std::uint64_t pixel) {
  return DiffuseAll(jobs, lines, pixel);
}

}  // namespace pw::engine

#endif
