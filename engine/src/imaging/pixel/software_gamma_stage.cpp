// Stage 28 "Software gamma": every byte through its channel's table.
#include "imaging/chain/stage_catalog.h"
#include "imaging/pixel/pixel_blocks.h"

namespace pw::engine {

namespace {

void ApplySoftwareGamma(StageContext& context) {
  const auto block = ReadBlock<SoftwareGammaBlock>(context);
  // The block has tables for three channels only; more would read past them.
  if (block.channels < 1 || block.channels > 3) {
    FailStage(context, kStatusUnknownStage, kErrorUnknownStage);
    return;
  }
  const std::uint64_t line = std::uint64_t{block.channels} * block.pixels;
  const std::uint64_t bytes = WholeLines(context.input_size, line) * line;
  if (!EnsureOutput(context, bytes)) return;
  const std::uint8_t* in = context.input;
  std::uint8_t* out = context.output;
  if (block.channels == 1) {
    for (std::uint64_t i = 0; i < bytes; ++i) out[i] = block.tables[0][in[i]];
  } else {
    const std::uint64_t channels = block.channels;
    for (std::uint64_t i = 0; i < bytes; i += channels) {
      for (std::uint64_t k = 0; k < channels; ++k) out[i + k] = block.tables[k][in[i + k]];
    }
  }
  context.output_size = static_cast<std::size_t>(bytes);
}

}  // namespace

const StageFunctions kSoftwareGammaStage{nullptr, nullptr, &ApplySoftwareGamma, nullptr};

}  // namespace pw::engine
