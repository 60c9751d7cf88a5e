// Error diffusion's lane kernel with AVX2: sixteen lines to a vector, half the operations per line of SSE2's.
#include "imaging/pixel/error_diffusion_lanes.h"

#ifdef PW_HAS_DIFFUSION_LANES

#include <immintrin.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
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

  // Lanes 0-7 and 8-15 are transposed as two groups of eight; a step's
  // sixteen bytes are then widened to sixteen lanes in one go.
  static void LoadSteps(const LineJob* g, std::uint64_t at, V (&darkness)[8], V (&carry)[8]) {
    __m128i low_darkness[8], high_darkness[8], low_carry[8], high_carry[8];
    LoadEightLanes(g, &LineJob::line, at, low_darkness);
    LoadEightLanes(g + 8, &LineJob::line, at - 16, high_darkness);
    LoadEightLanes(g, &LineJob::carry, at, low_carry);
    LoadEightLanes(g + 8, &LineJob::carry, at - 16, high_carry);
    const V full = _mm256_set1_epi16(255);
    for (int c = 0; c < 8; ++c) {
      darkness[c] = _mm256_sub_epi16(full, _mm256_cvtepu8_epi16(_mm_unpacklo_epi64(low_darkness[c], high_darkness[c])));
      carry[c] = _mm256_cvtepi8_epi16(_mm_unpacklo_epi64(low_carry[c], high_carry[c]));
    }
  }

  static void StoreFlags(V (&dark)[8], const LineJob* g, std::uint64_t at) {
    __m128i low[8], high[8];
    for (int c = 0; c < 8; ++c) {
      const __m128i bytes = _mm_packs_epi16(_mm256_castsi256_si128(dark[c]), _mm256_extracti128_si256(dark[c], 1));
      low[c] = bytes;
      high[c] = _mm_unpackhi_epi64(bytes, bytes);
    }
    StoreEightLanes(low, g, at);
    StoreEightLanes(high, g + 8, at - 16);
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
