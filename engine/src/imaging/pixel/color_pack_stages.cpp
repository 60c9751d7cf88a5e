// Stages 18 "QB316 Color Pack" (three planes to RGB triplets) and 26
// "Background Color Unpack" (triplets to planes).
#include "imaging/chain/stage_catalog.h"
#include "imaging/pixel/pixel_blocks.h"

namespace pw::engine {

namespace {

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
    for (std::uint64_t i = 0; i < pixel; ++i) {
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
