// Grey bytes against thresholds to one-bit pixels (1 dark), sixteen at a time where the processor allows.
#pragma once

#include <cstdint>

#if defined(__i386__) || defined(__x86_64__)
#include <emmintrin.h>
#define PW_HAS_SSE2_KERNELS 1
#endif

namespace pw::engine {

// The bits of a byte in reverse order: movemask puts pixel 0 in bit 0, the
// output wants it in bit 7.
inline constexpr struct ReversedBits {
  std::uint8_t value[256];
  constexpr ReversedBits() : value{} {
    for (unsigned v = 0; v < 256; ++v) {
      unsigned r = 0;
      for (unsigned b = 0; b < 8; ++b) r |= ((v >> b) & 1u) << (7 - b);
      value[v] = static_cast<std::uint8_t>(r);
    }
  }
} kReversedBits;

#ifdef PW_HAS_SSE2_KERNELS
// Two output bytes for the sixteen pixels at `in`: a pixel is dark (its bit
// set) unless it is above its threshold byte in `thresholds`.
__attribute__((target("sse2"))) inline void ThresholdSixteen(const std::uint8_t* in, __m128i thresholds,
                                                             std::uint8_t* out) {
  const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
  // Saturated pixel - threshold is 0 exactly where the pixel is not above it.
  const __m128i dark = _mm_cmpeq_epi8(_mm_subs_epu8(pixels, thresholds), _mm_setzero_si128());
  const auto mask = static_cast<unsigned>(_mm_movemask_epi8(dark));
  out[0] = kReversedBits.value[mask & 0xFF];
  out[1] = kReversedBits.value[mask >> 8];
}
#endif

// One output byte for the eight pixels at `in` against `thresholds[0..7]`.
inline std::uint8_t ThresholdEight(const std::uint8_t* in, const std::uint8_t* thresholds) {
  unsigned bits = 0xFF;
  for (unsigned b = 0; b < 8; ++b) {
    if (in[b] > thresholds[b]) bits &= ~(0x80u >> b);
  }
  return static_cast<std::uint8_t>(bits);
}

}  // namespace pw::engine
