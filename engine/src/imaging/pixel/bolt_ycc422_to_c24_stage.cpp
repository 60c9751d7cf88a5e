// Stage 29 "Bolt YCC422 to C24": bands of two luma planes and one chroma pair per column to two RGB lines.
#include <algorithm>
#include <array>

#include "imaging/chain/stage_catalog.h"
#include "imaging/pixel/pixel_blocks.h"
#include "imaging/pixel/ycc_coefficients.h"

namespace pw::engine {

namespace {

// The channel tables cover -384..639: luma 0..255 plus a chroma offset held
// within ±384, beyond which every value reads the table's clamped ends anyway.
constexpr std::int32_t kTableLow = -384;
constexpr std::int32_t kTableHigh = 639;
constexpr std::int32_t kOffsetBound = 384;
constexpr std::size_t kTableSize = kTableHigh - kTableLow + 1;

struct BoltYccState : StageState {
  YccCoefficients coefficients;
  // Clamped (and with blApplyGamma gamma-corrected) channel values by sum.
  std::array<std::array<std::uint8_t, kTableSize>, 3> channel{};
  // Bounded chroma offsets of red by Cr and of blue by Cb.
  std::array<std::int16_t, 256> red_offset{};
  std::array<std::int16_t, 256> blue_offset{};
};

std::int16_t BoundedOffset(std::int32_t k) {
  return static_cast<std::int16_t>(std::clamp(ChromaOffset(k), -kOffsetBound, kOffsetBound));
}

void PrepareBoltYcc(StageContext& context) {
  const auto block = ReadBlock<YccToColorBlock>(context);
  auto* state = MakeStageState<BoltYccState>(context, kStatusNoTableMemory, 0);
  if (state == nullptr) return;
  state->coefficients = MakeYccCoefficients(block.fYCCRPart, block.fYCCGPart, block.fYCCBPart);
  for (std::size_t c = 0; c < 3; ++c) {
    for (std::size_t i = 0; i < kTableSize; ++i) {
      const auto value = static_cast<std::uint8_t>(std::clamp<std::int32_t>(
          static_cast<std::int32_t>(i) + kTableLow, 0, 255));
      state->channel[c][i] = block.blApplyGamma != 0 ? block.gamma[c][value] : value;
    }
  }
  for (std::int32_t v = 0; v < 256; ++v) {
    state->red_offset[static_cast<std::size_t>(v)] = BoundedOffset(state->coefficients.cr_to_r * (v - 128));
    state->blue_offset[static_cast<std::size_t>(v)] = BoundedOffset(state->coefficients.cb_to_b * (v - 128));
  }
}

// `value` is luma plus a bounded offset, always within the table.
inline std::uint8_t Lookup(const std::array<std::uint8_t, kTableSize>& table, std::int32_t value) {
  return table[static_cast<std::size_t>(value - kTableLow)];
}

void BoltYccToColor(StageContext& context) {
  const auto block = ReadBlock<YccToColorBlock>(context);
  const BoltYccState& state = *StageStateOf<BoltYccState>(context);
  const YccCoefficients& c = state.coefficients;
  const std::uint64_t pixel = block.Pixel;
  const std::uint64_t band = 4 * pixel;  // Y line 0, Y line 1, Cb, Cr
  const std::uint64_t bands = WholeLines(context.input_size, band);
  const std::uint64_t out_line = 3 * pixel;
  if (!EnsureOutput(context, bands * 2 * out_line)) return;
  for (std::uint64_t n = 0; n < bands; ++n) {
    const std::uint8_t* y0 = context.input + n * band;
    const std::uint8_t* y1 = y0 + pixel;
    const std::uint8_t* cbs = y1 + pixel;
    const std::uint8_t* crs = cbs + pixel;
    std::uint8_t* out0 = context.output + n * 2 * out_line;
    std::uint8_t* out1 = out0 + out_line;
    for (std::uint64_t i = 0; i < pixel; ++i) {
      const std::int32_t red = state.red_offset[crs[i]];
      const std::int32_t blue = state.blue_offset[cbs[i]];
      const std::int32_t green = BoundedOffset(c.cr_to_g * (crs[i] - 128) + c.cb_to_g * (cbs[i] - 128));
      std::uint8_t* p0 = out0 + 3 * i;
      std::uint8_t* p1 = out1 + 3 * i;
      p0[0] = Lookup(state.channel[0], y0[i] + red);
      p0[1] = Lookup(state.channel[1], y0[i] + green);
      p0[2] = Lookup(state.channel[2], y0[i] + blue);
      p1[0] = Lookup(state.channel[0], y1[i] + red);
      p1[1] = Lookup(state.channel[1], y1[i] + green);
      p1[2] = Lookup(state.channel[2], y1[i] + blue);
    }
  }
  context.output_size = static_cast<std::size_t>(bands * 2 * out_line);
}

}  // namespace

const StageFunctions kBoltYcc422ToC24Stage{&PrepareBoltYcc, nullptr, &BoltYccToColor, nullptr};

}  // namespace pw::engine
