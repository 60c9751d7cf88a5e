// Stage 28 "Software gamma": every byte through its channel's table.
#include "imaging/chain/stage_catalog.h"
#include "imaging/pixel/pixel_blocks.h"

namespace pw::engine {

namespace {

// Only whole lines are converted, so the output size is always a multiple of the line length and
// therefore of the channel count. A partial line at the end of the input is left out of the
// output.
void ApplySoftwareGamma(StageContext& context) {
  const auto block = ReadBlock<SoftwareGammaBlock>(context);
  // The block has tables for three channels only; more would read past them.
  if (block.channels < 1 || block.channels > 3) {
    FailStage(context, kStatusUnknownStage, kErrorUnknownStage);
    return;
  }
  // The line length is widened to 64 bits before multiplying, so two large 32-bit fields cannot
  // wrap. For example, 3 channels × 2550 pixels gives 7650 bytes per line.
  const std::uint64_t line = std::uint64_t{block.channels} * block.pixels;
  const std::uint64_t bytes = WholeLines(context.input_size, line) * line;
  if (!EnsureOutput(context, bytes)) return;
  const std::uint8_t* in = context.input;
  std::uint8_t* out = context.output;
  if (block.channels == 1) {
    const std::uint8_t* table = block.tables[0];
    std::uint64_t i = 0;
    // Eight independent look-ups per round keep both load ports busy.
    for (; i + 8 <= bytes; i += 8) {
      for (std::uint64_t k = 0; k < 8; ++k) out[i + k] = table[in[i + k]];
    }
    for (; i < bytes; ++i) out[i] = table[in[i]];
  } else if (block.channels == 3) {
    const std::uint8_t* red = block.tables[0];
    const std::uint8_t* green = block.tables[1];
    const std::uint8_t* blue = block.tables[2];
    std::uint64_t i = 0;
    // Each round handles twelve bytes, which is four whole pixels. Because `bytes` is a multiple
    // of 3, the tail loop below steps by whole pixels and stops exactly at `bytes`.
    for (; i + 12 <= bytes; i += 12) {
      for (std::uint64_t k = 0; k < 12; k += 3) {
        out[i + k] = red[in[i + k]];
        out[i + k + 1] = green[in[i + k + 1]];
        out[i + k + 2] = blue[in[i + k + 2]];
      }
    }
    for (; i < bytes; i += 3) {
      out[i] = red[in[i]];
      out[i + 1] = green[in[i + 1]];
      out[i + 2] = blue[in[i + 2]];
    }
  } else {
    // After the check and the two branches above, only 2 channels can reach this branch.
    const std::uint64_t channels = block.channels;
    for (std::uint64_t i = 0; i < bytes; i += channels) {
      for (std::uint64_t k = 0; k < channels; ++k) out[i + k] = block.tables[k][in[i + k]];
    }
  }
  // The reported size matches the whole lines written, not the input size.
  context.output_size = static_cast<std::size_t>(bytes);
}

}  // namespace

const StageFunctions kSoftwareGammaStage{nullptr, nullptr, &ApplySoftwareGamma, nullptr};

}  // namespace pw::engine
