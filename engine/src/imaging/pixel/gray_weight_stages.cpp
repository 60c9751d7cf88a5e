// Stages 5 "Color 24 to Gray 16" and 6 "Color 24 to Gray 8": weighted grey or one channel.
#include <cstdlib>

#include "imaging/chain/stage_catalog.h"
#include "imaging/pixel/pixel_blocks.h"
#include "imaging/pixel/pixel_math.h"

namespace pw::engine {

namespace {

constexpr std::int32_t kWeightDivisor = 10000;

struct GrayWeights : StageState {
  bool weighted = true;
  std::uint8_t channel = 0;
  std::int32_t divisor = kWeightDivisor;
  std::int32_t red = 0;
  std::int32_t green = 0;
  std::int32_t blue = 0;
};

void PrepareGrayWeights(StageContext& context) {
  const auto block = ReadBlock<GrayWeightBlock>(context);
  // A filter beyond blue would read another pixel's bytes.
  if (block.ColorFilter > 3) {
    FailStage(context, kStatusUnknownStage, kErrorUnknownStage);
    return;
  }
  auto* weights = MakeStageState<GrayWeights>(context, kStatusNoMemory, kErrorNoMemory);
  if (weights == nullptr) return;
  if (block.ColorFilter != 0) {
    weights->weighted = false;
    weights->channel = static_cast<std::uint8_t>(block.ColorFilter - 1);
    return;
  }
  weights->red = TruncateToInt32(AsDouble(block.CofficientR * kWeightDivisor));
  weights->green = TruncateToInt32(AsDouble(block.CofficientG * kWeightDivisor));
  weights->blue = TruncateToInt32(AsDouble(block.CofficientB * kWeightDivisor));
}

// The weighted sum in `Sum`; int64 only when the weights are too large for int32.
template <class Sum, std::size_t kCopies>
void WeighPixels(const GrayWeights& w, const std::uint8_t* in, std::uint8_t* out, std::uint64_t pixels) {
  const Sum red = w.red, green = w.green, blue = w.blue;
  for (std::uint64_t p = 0; p < pixels; ++p, in += 3, out += kCopies) {
    const Sum sum = in[0] * red + in[1] * green + in[2] * blue;
    const auto value = static_cast<std::uint8_t>(sum / kWeightDivisor);  // the low byte
    for (std::size_t c = 0; c < kCopies; ++c) out[c] = value;
  }
}

template <std::size_t kCopies>
void ColorToGray(StageContext& context) {
  const auto block = ReadBlock<GrayWeightBlock>(context);
  const GrayWeights* weights = StageStateOf<GrayWeights>(context);
  const std::uint64_t line = std::uint64_t{block.Pixel} * 3;
  const std::uint64_t pixels = WholeLines(context.input_size, line) * block.Pixel;
  if (!EnsureOutput(context, pixels * kCopies)) return;
  const std::uint8_t* in = context.input;
  std::uint8_t* out = context.output;
  if (!weights->weighted) {
    for (std::uint64_t p = 0; p < pixels; ++p) {
      for (std::size_t c = 0; c < kCopies; ++c) out[p * kCopies + c] = in[p * 3 + weights->channel];
    }
  } else {
    // 3 × 255 × 2^21 stays below 2^31.
    constexpr std::int32_t kInt32Limit = 1 << 21;
    const bool small = std::abs(std::int64_t{weights->red}) <= kInt32Limit &&
                       std::abs(std::int64_t{weights->green}) <= kInt32Limit &&
                       std::abs(std::int64_t{weights->blue}) <= kInt32Limit;
    if (small) {
      WeighPixels<std::int32_t, kCopies>(*weights, in, out, pixels);
    } else {
      WeighPixels<std::int64_t, kCopies>(*weights, in, out, pixels);
    }
  }
  context.output_size = static_cast<std::size_t>(pixels * kCopies);
}

}  // namespace

const StageFunctions kColor24ToGray16Stage{&PrepareGrayWeights, nullptr, &ColorToGray<2>, nullptr};
const StageFunctions kColor24ToGray8Stage{&PrepareGrayWeights, nullptr, &ColorToGray<1>, nullptr};

}  // namespace pw::engine
