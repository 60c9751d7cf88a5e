// Stage 30 "Bolt YCC422 to TrueGray": the two luma planes of each band as two grey lines.
#include <cstring>

#include "imaging/chain/stage_catalog.h"
#include "imaging/pixel/pixel_blocks.h"

namespace pw::engine {

namespace {

void BoltYccToGray(StageContext& context) {
  const auto block = ReadBlock<YccToGrayBlock>(context);
  const std::uint64_t pixel = block.Pixel;
  const std::uint64_t band = 4 * pixel;
  // Bands are four planes, but only the first two, the luma lines, reach the output. The two
  // chroma planes are dropped.
  const std::uint64_t bands = WholeLines(context.input_size, band);
  const std::uint64_t out_band = 2 * pixel;
  if (!EnsureOutput(context, bands * out_band)) return;
  for (std::uint64_t n = 0; n < bands; ++n) {
    const std::uint8_t* in = context.input + n * band;
    std::uint8_t* out = context.output + n * out_band;
    if (block.blApplyGamma != 0) {
      // With gamma on, every luma byte is mapped through the block's 256-entry table; without it,
      // the bytes are copied as they are.
      for (std::uint64_t i = 0; i < out_band; ++i) out[i] = block.gamma[in[i]];
    } else {
      std::memcpy(out, in, static_cast<std::size_t>(out_band));
    }
  }
  context.output_size = static_cast<std::size_t>(bands * out_band);
}

}  // namespace

const StageFunctions kBoltYcc422ToTrueGrayStage{nullptr, nullptr, &BoltYccToGray, nullptr};

}  // namespace pw::engine
