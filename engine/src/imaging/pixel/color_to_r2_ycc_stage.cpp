// Stage 17 "Color 24 to R2 YCC": two RGB lines to 2 × 2 pixel groups of four luma and one chroma pair.
#include <algorithm>
#include <cstring>

#include "imaging/chain/stage_catalog.h"
#include "imaging/pixel/pixel_blocks.h"
#include "imaging/pixel/pixel_math.h"

namespace pw::engine {

namespace {

struct PixelYcc {
  std::uint8_t y;
  std::int32_t cr;  // chroma less 128, -255..-1 (as a byte: 1..255)
  std::int32_t cb;
};

// Chroma is kept as (difference / (2 − 2K)) − 128, whose low byte is the
// centred value. A difference of more than 127 would truncate to 0 there and
// read back as −128, turning saturated red or blue into their opposites, so
// it stops at −1 (byte 255, +127).
std::int32_t Chroma(double difference, double k) {
  const double scale = AsDouble(2 - AsDouble(2 * k));
  return std::clamp(TruncateToInt32(AsDouble(AsDouble(difference / scale) - 128)), -255, -1);
}

PixelYcc ToYcc(const std::uint8_t* rgb, double kr, double kg, double kb) {
  const double y = AsDouble(AsDouble(AsDouble(rgb[0] * kr) + AsDouble(rgb[1] * kg)) + AsDouble(rgb[2] * kb));
  PixelYcc out;
  out.y = static_cast<std::uint8_t>(TruncateToInt32(std::clamp(y, 0.0, 255.0)));
  out.cr = Chroma(AsDouble(rgb[0] - y), kr);
  out.cb = Chroma(AsDouble(rgb[2] - y), kb);
  return out;
}

void ColorToR2Ycc(StageContext& context) {
  const auto block = ReadBlock<ColorToYccBlock>(context);
  const std::uint64_t pixel = block.Pixel;
  const std::uint64_t line = 3 * pixel;
  const std::uint64_t pairs = WholeLines(context.input_size, 2 * line);
  const std::uint64_t out_pair = line;  // half of the two input lines
  if (!EnsureOutput(context, pairs * out_pair)) return;
  const double kr = block.fYCCRPart, kg = block.fYCCGPart, kb = block.fYCCBPart;
  const std::uint64_t groups = pixel / 2;
  for (std::uint64_t p = 0; p < pairs; ++p) {
    const std::uint8_t* top = context.input + p * 2 * line;
    const std::uint8_t* bottom = top + line;
    std::uint8_t* out = context.output + p * out_pair;
    // An odd last pixel has no group; its bytes are zero, not stale memory.
    if (pixel % 2 != 0) std::memset(out + out_pair - 3, 0, 3);
    for (std::uint64_t g = 0; g < groups; ++g, out += 6) {
      const PixelYcc q[4] = {ToYcc(top + 6 * g, kr, kg, kb), ToYcc(bottom + 6 * g, kr, kg, kb),
                             ToYcc(top + 6 * g + 3, kr, kg, kb), ToYcc(bottom + 6 * g + 3, kr, kg, kb)};
      for (int k = 0; k < 4; ++k) out[k] = q[k].y;
      out[4] = static_cast<std::uint8_t>((q[0].cr + q[1].cr + q[2].cr + q[3].cr) / 4);
      out[5] = static_cast<std::uint8_t>((q[0].cb + q[1].cb + q[2].cb + q[3].cb) / 4);
    }
  }
  context.output_size = static_cast<std::size_t>(pairs * out_pair);
}

}  // namespace

const StageFunctions kColor24ToR2YccStage{nullptr, nullptr, &ColorToR2Ycc, nullptr};

}  // namespace pw::engine
