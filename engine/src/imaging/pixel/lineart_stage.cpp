// Stage 13 "Gray 8 to Lineart": a fixed threshold; 1 bits are dark.
#include "imaging/chain/stage_catalog.h"
#include "imaging/pixel/pixel_blocks.h"

namespace pw::engine {

namespace {

void GrayToLineart(StageContext& context) {
  const auto block = ReadBlock<LineartBlock>(context);
  const std::uint64_t pixels = WholeLines(context.input_size, block.Pixel) * block.Pixel;
  // Bits run on through the block, across line ends; pixels that do not fill
  // a last whole byte are dropped.
  const std::uint64_t out_bytes = pixels / 8;
  if (!EnsureOutput(context, out_bytes)) return;
  const std::uint8_t* in = context.input;
  const std::uint8_t threshold = block.bThreshold;
  for (std::uint64_t k = 0; k < out_bytes; ++k, in += 8) {
    unsigned bits = 0xFF;
    for (unsigned b = 0; b < 8; ++b) {
      if (in[b] > threshold) bits &= ~(0x80u >> b);
    }
    context.output[k] = static_cast<std::uint8_t>(bits);
  }
  context.output_size = static_cast<std::size_t>(out_bytes);
}

}  // namespace

const StageFunctions kGray8ToLineartStage{nullptr, nullptr, &GrayToLineart, nullptr};

}  // namespace pw::engine
