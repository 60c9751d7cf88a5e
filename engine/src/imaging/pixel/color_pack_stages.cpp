// Stages 18 "QB316 Color Pack" (three planes to RGB triplets) and 26
// "Background Color Unpack" (triplets to planes).
#include <cstdint>

#include "imaging/chain/processor_features.h"
#include "imaging/chain/stage_catalog.h"
#include "imaging/pixel/pixel_blocks.h"
#include "imaging/pixel/triplet_shuffles.h"

namespace pw::engine {

namespace {

#ifdef PW_HAS_TRIPLET_SHUFFLES
// Sixteen pixels a round; answers how many pixels of the line it did.
__attribute__((target("ssse3"))) std::uint64_t PackSsse3(const std::uint8_t* in, std::uint64_t pixel,
                                                         std::uint8_t* out) {
  // Each round reads 16 bytes from each of the three planes and writes 48 bytes of triplets.
  std::uint64_t i = 0;
  for (; i + 16 <= pixel; i += 16) {
    const __m128i planes[3] = {_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i)),
                               _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + pixel + i)),
                               _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 2 * pixel + i))};
    TripletsFromPlanes(planes, out + 3 * i);
  }
  // The count is a multiple of 16. Repack's scalar loop finishes the pixels that are left over.
  return i;
}

__attribute__((target("ssse3"))) std::uint64_t UnpackSsse3(const std::uint8_t* in, std::uint64_t pixel,
                                                           std::uint8_t* out) {
  std::uint64_t i = 0;
  for (; i + 16 <= pixel; i += 16) {
    __m128i planes[3];
    PlanesFromTriplets(in + 3 * i, planes);
    // Plane c of the line starts at c × Pixel. The 16 values of each channel go there.
    for (int c = 0; c < 3; ++c) _mm_storeu_si128(reinterpret_cast<__m128i*>(out + c * pixel + i), planes[c]);
  }
  return i;
}
#endif

// kPack turns three planes into RGB triplets, and its opposite turns triplets back into planes. A
// line is 3 × Pixel bytes either way, so output size equals whole input lines.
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
#ifdef PW_HAS_TRIPLET_SHUFFLES
    // The vector path runs only when the processor reports SSSE3. The scalar loop then continues
    // from the first pixel it did not do.
    if ((context.processor_features & kFeatureSsse3) != 0) i = kPack ? PackSsse3(in, pixel, out) : UnpackSsse3(in, pixel, out);
#endif
    for (; i < pixel; ++i) {
      for (std::uint64_t c = 0; c < 3; ++c) {
        if constexpr (kPack) {
          // For example, with Pixel 10, pixel 4's green byte moves from plane offset 14 to triplet
          // offset 13.
          out[3 * i + c] = in[c * pixel + i];
        } else {
          out[c * pixel + i] = in[3 * i + c];
        }
      }
    }
  }
  // Bytes beyond the last whole line are not passed on.
  context.output_size = static_cast<std::size_t>(lines * line);
}

}  // namespace

// Both stages share Repack and fill only the process slot.
const StageFunctions kQb316ColorPackStage{nullptr, nullptr, &Repack<true>, nullptr};
const StageFunctions kBackgroundColorUnpackStage{nullptr, nullptr, &Repack<false>, nullptr};

}  // namespace pw::engine
