// Stages 18 "QB316 Color Pack" (three planes to RGB triplets) and 26
// "Background Color Unpack" (triplets to planes).
#include <cstdint>

#if defined(__i386__) || defined(__x86_64__)
#include <tmmintrin.h>
#endif

#include "imaging/chain/processor_features.h"
#include "imaging/chain/stage_catalog.h"
#include "imaging/pixel/pixel_blocks.h"

namespace pw::engine {

namespace {

#if defined(__i386__) || defined(__x86_64__)
// Sixteen pixels a round with byte shuffles: three planes of 16 bytes and 48
// bytes of triplets hold the same bytes, each output vector gathering from
// the three inputs. Answers how many pixels of the line it did.
__attribute__((target("ssse3"))) std::uint64_t PackSsse3(const std::uint8_t* in, std::uint64_t pixel,
                                                         std::uint8_t* out) {
  // Output vector v (bytes 16v..16v+15 of the triplets) takes from plane c
  // the bytes whose triplet slot is c; -1 leaves a zero for the OR.
  alignas(16) static constexpr auto kMasks = [] {
    struct Masks {
      std::int8_t value[3][3][16];  // [output vector][plane][byte]
    } masks{};
    for (int v = 0; v < 3; ++v) {
      for (int c = 0; c < 3; ++c) {
        for (int b = 0; b < 16; ++b) {
          const int at = 16 * v + b;
          masks.value[v][c][b] = static_cast<std::int8_t>(at % 3 == c ? at / 3 : -1);
        }
      }
    }
    return masks;
  }();
  std::uint64_t i = 0;
  for (; i + 16 <= pixel; i += 16) {
    const __m128i planes[3] = {_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i)),
                               _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + pixel + i)),
                               _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 2 * pixel + i))};
    for (int v = 0; v < 3; ++v) {
      const auto* masks = reinterpret_cast<const __m128i*>(kMasks.value[v]);
      const __m128i triplets = _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(planes[0], _mm_load_si128(masks)),
                                                         _mm_shuffle_epi8(planes[1], _mm_load_si128(masks + 1))),
                                            _mm_shuffle_epi8(planes[2], _mm_load_si128(masks + 2)));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 3 * i + 16 * v), triplets);
    }
  }
  return i;
}

// The reverse: plane c takes from triplet vector v the bytes of its channel.
__attribute__((target("ssse3"))) std::uint64_t UnpackSsse3(const std::uint8_t* in, std::uint64_t pixel,
                                                           std::uint8_t* out) {
  alignas(16) static constexpr auto kMasks = [] {
    struct Masks {
      std::int8_t value[3][3][16];  // [plane][triplet vector][byte]
    } masks{};
    for (int c = 0; c < 3; ++c) {
      for (int v = 0; v < 3; ++v) {
        for (int b = 0; b < 16; ++b) {
          const int at = 3 * b + c;  // byte of pixel b's channel c among the 48
          masks.value[c][v][b] = static_cast<std::int8_t>(at / 16 == v ? at % 16 : -1);
        }
      }
    }
    return masks;
  }();
  std::uint64_t i = 0;
  for (; i + 16 <= pixel; i += 16) {
    const __m128i triplets[3] = {_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 3 * i)),
                                 _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 3 * i + 16)),
                                 _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 3 * i + 32))};
    for (int c = 0; c < 3; ++c) {
      const auto* masks = reinterpret_cast<const __m128i*>(kMasks.value[c]);
      const __m128i plane = _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(triplets[0], _mm_load_si128(masks)),
                                                      _mm_shuffle_epi8(triplets[1], _mm_load_si128(masks + 1))),
                                         _mm_shuffle_epi8(triplets[2], _mm_load_si128(masks + 2)));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + c * pixel + i), plane);
    }
  }
  return i;
}
#endif

template <bool kPack>
void Repack(StageContext& context) {
  const auto block = ReadBlock<PixelCountBlock>(context);
  const std::uint64_t pixel = block.Pixel;
  const std::uint64_t line = 3 * pixel;
  const std::uint64_t lines = WholeLines(context.input_size, line);
  if (!EnsureOutput(context, lines * line)) return;
  for (std::uint64_t l = 0; l < lines; ++l) {
    const std::uint8_t* in = context.input + l * line;
    std::uint8_t* out = context.output + l * line;
    std::uint64_t i = 0;
#if defined(__i386__) || defined(__x86_64__)
    if ((context.processor_features & kFeatureSsse3) != 0) i = kPack ? PackSsse3(in, pixel, out) : UnpackSsse3(in, pixel, out);
#endif
    for (; i < pixel; ++i) {
      for (std::uint64_t c = 0; c < 3; ++c) {
        if constexpr (kPack) {
          out[3 * i + c] = in[c * pixel + i];
        } else {
          out[c * pixel + i] = in[3 * i + c];
        }
      }
    }
  }
  context.output_size = static_cast<std::size_t>(lines * line);
}

}  // namespace

const StageFunctions kQb316ColorPackStage{nullptr, nullptr, &Repack<true>, nullptr};
const StageFunctions kBackgroundColorUnpackStage{nullptr, nullptr, &Repack<false>, nullptr};

}  // namespace pw::engine
