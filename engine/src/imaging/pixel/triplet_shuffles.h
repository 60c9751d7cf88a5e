// Sixteen RGB triplets to three planes of sixteen bytes and back, by SSSE3 byte shuffles.
#pragma once

#include <cstdint>

#if defined(__i386__) || defined(__x86_64__)
#include <tmmintrin.h>
#define PW_HAS_TRIPLET_SHUFFLES 1
#endif

namespace pw::engine {

#ifdef PW_HAS_TRIPLET_SHUFFLES
// Forty-eight bytes of triplets and three planes of sixteen hold the same
// bytes; every output vector gathers from the three inputs, a -1 in a mask
// leaving a zero for the OR.
struct TripletShuffleMasks {
  // [triplet vector][plane][byte]: where triplet byte 16v + b comes from.
  std::int8_t to_triplets[3][3][16];
  // [plane][triplet vector][byte]: where byte b of plane c comes from.
  std::int8_t to_planes[3][3][16];
  constexpr TripletShuffleMasks() : to_triplets{}, to_planes{} {
    for (int v = 0; v < 3; ++v) {
      for (int c = 0; c < 3; ++c) {
        for (int b = 0; b < 16; ++b) {
          const int at = 16 * v + b;
          to_triplets[v][c][b] = static_cast<std::int8_t>(at % 3 == c ? at / 3 : -1);
          const int from = 3 * b + c;  // triplet byte of pixel b's channel c, for plane c
          to_planes[c][v][b] = static_cast<std::int8_t>(from / 16 == v ? from % 16 : -1);
        }
      }
    }
  }
};
alignas(16) inline constexpr TripletShuffleMasks kTripletShuffleMasks;

__attribute__((target("ssse3"))) inline __m128i GatherThree(const __m128i (&from)[3], const std::int8_t (&masks)[3][16]) {
  const auto* m = reinterpret_cast<const __m128i*>(masks);
  return _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(from[0], _mm_load_si128(m)),
                                   _mm_shuffle_epi8(from[1], _mm_load_si128(m + 1))),
                      _mm_shuffle_epi8(from[2], _mm_load_si128(m + 2)));
}

// The 48 bytes at `triplets` as three planes.
__attribute__((target("ssse3"))) inline void PlanesFromTriplets(const std::uint8_t* triplets, __m128i (&planes)[3]) {
  const __m128i in[3] = {_mm_loadu_si128(reinterpret_cast<const __m128i*>(triplets)),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(triplets + 16)),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(triplets + 32))};
  for (int c = 0; c < 3; ++c) planes[c] = GatherThree(in, kTripletShuffleMasks.to_planes[c]);
}

// Three planes as the 48 bytes at `triplets`.
__attribute__((target("ssse3"))) inline void TripletsFromPlanes(const __m128i (&planes)[3], std::uint8_t* triplets) {
  for (int v = 0; v < 3; ++v) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(triplets + 16 * v),
                     GatherThree(planes, kTripletShuffleMasks.to_triplets[v]));
  }
}
#endif

}  // namespace pw::engine
