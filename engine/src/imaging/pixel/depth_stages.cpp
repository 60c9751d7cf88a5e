// Stages 4 "Color 24 to Color 48" and 12 "Gray 8 to Gray 16": 8-bit samples to 16-bit ones.
#include "imaging/chain/stage_catalog.h"
#include "imaging/pixel/pixel_blocks.h"

namespace pw::engine {

namespace {

// Every sample v becomes the two bytes v, v: the 16-bit sample v × 257.
template <std::uint64_t kBytesPerPixel>
void WidenSamples(StageContext& context) {
  const auto block = ReadBlock<PixelCountBlock>(context);
  const std::uint64_t line = std::uint64_t{block.Pixel} * kBytesPerPixel;
  const std::uint64_t bytes = WholeLines(context.input_size, line) * line;
  if (!EnsureOutput(context, bytes * 2)) return;
  const std::uint8_t* in = context.input;
  std::uint8_t* out = context.output;
  for (std::uint64_t i = 0; i < bytes; ++i) {
    out[2 * i] = in[i];
    out[2 * i + 1] = in[i];
  }
  context.output_size = static_cast<std::size_t>(bytes * 2);
}

}  // namespace

const StageFunctions kColor24ToColor48Stage{nullptr, nullptr, &WidenSamples<3>, nullptr};
const StageFunctions kGray8ToGray16Stage{nullptr, nullptr, &WidenSamples<1>, nullptr};

}  // namespace pw::engine
