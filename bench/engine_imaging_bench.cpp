// Throughput of the pixel stages and of a grey and a colour image-process chain.
//
// Every benchmark reports input MB/s (bytes_per_second) and, beside it, the same
// rate as a multiple of a single-core memcpy measured in this run (x_memcpy) and
// of the 53 MB/s that USB 2.0 high speed carries (x_usb; the goal is 10 or more).
// Both are rate counters, so the library prints them with a "/s" it adds to
// every rate; read them as plain ratios.
// Blocks are 64 lines of an A4 page at 300 dpi (2480 pixels), the colour chain
// 600 dpi bands of the three-segment sensor (5160 pixels).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "imaging/chain/image_process_chain.h"
#include "imaging/pixel/pixel_blocks.h"
#include "imaging_bench_support.h"

namespace {

using namespace pw::engine;
using namespace pw::bench;

void RunChain(benchmark::State& state, const std::vector<StageListEntry>& list, std::size_t block_bytes) {
  ImageProcessChain chain;
  if (!chain.Create(static_cast<std::uint32_t>(list.size()), list.data())) {
    state.SkipWithError("the chain could not be created");
    return;
  }
  TimeChainBlocks(state, chain, block_bytes);
}

BENCHMARK(BM_Memcpy);

template <class Block>
void RunStage(benchmark::State& state, std::uint32_t id, const Block& block, std::size_t line_bytes) {
  RunChain(state, {StageListEntry{id, &block}}, line_bytes * kBlockLines);
}

void BM_Color24ToColor48(benchmark::State& state) {
  RunStage(state, kStageColor24ToColor48, PixelCountBlock{kA4Pixels}, 3 * kA4Pixels);
}
BENCHMARK(BM_Color24ToColor48);

void BM_Gray8ToGray16(benchmark::State& state) {
  RunStage(state, kStageGray8ToGray16, PixelCountBlock{kA4Pixels}, kA4Pixels);
}
BENCHMARK(BM_Gray8ToGray16);

void BM_Color24ToGray8(benchmark::State& state) {
  GrayWeightBlock block{};
  block.Pixel = kA4Pixels;
  block.CofficientR = 0.299;
  block.CofficientG = 0.587;
  block.CofficientB = 0.114;
  RunStage(state, kStageColor24ToGray8, block, 3 * kA4Pixels);
}
BENCHMARK(BM_Color24ToGray8);

void BM_Color24ToGray16(benchmark::State& state) {
  GrayWeightBlock block{};
  block.Pixel = kA4Pixels;
  block.CofficientR = 0.299;
  block.CofficientG = 0.587;
  block.CofficientB = 0.114;
  RunStage(state, kStageColor24ToGray16, block, 3 * kA4Pixels);
}
BENCHMARK(BM_Color24ToGray16);

void BM_Gray8ToLineart(benchmark::State& state) {
  RunStage(state, kStageGray8ToLineart, LineartBlock{kA4Pixels, 128, {}}, kA4Pixels);
}
BENCHMARK(BM_Gray8ToLineart);

void BM_Gray8ToHalftone(benchmark::State& state) {
  HalftoneBlock block{};
  block.Pixel = kA4Pixels;
  block.bTableIndex = 3;
  RunStage(state, kStageGray8ToHalftone, block, kA4Pixels);
}
BENCHMARK(BM_Gray8ToHalftone);

void BM_Gray8ToErrorDiffusion(benchmark::State& state) {
  RunStage(state, kStageErrorDiffusion, PixelCountBlock{kA4Pixels}, kA4Pixels);
}
BENCHMARK(BM_Gray8ToErrorDiffusion);

YccToColorBlock YccBlock(std::uint32_t pixel) {
  YccToColorBlock block{};
  block.Pixel = pixel;
  block.fYCCRPart = 0.299;
  block.fYCCGPart = 0.587;
  block.fYCCBPart = 0.114;
  return block;
}

void BM_R2YccToColor24(benchmark::State& state) {
  RunStage(state, kStageR2YccToColor24, YccBlock(kA4Pixels), 3 * kA4Pixels / 2);
}
BENCHMARK(BM_R2YccToColor24);

void BM_Color24ToR2Ycc(benchmark::State& state) {
  ColorToYccBlock block{};
  block.Pixel = kA4Pixels;
  block.fYCCRPart = 0.299;
  block.fYCCGPart = 0.587;
  block.fYCCBPart = 0.114;
  RunStage(state, kStageColor24ToR2Ycc, block, 3 * kA4Pixels);
}
BENCHMARK(BM_Color24ToR2Ycc);

void BM_Qb316ColorPack(benchmark::State& state) {
  RunStage(state, kStageQb316ColorPack, PixelCountBlock{kA4Pixels}, 3 * kA4Pixels);
}
BENCHMARK(BM_Qb316ColorPack);

void BM_BackgroundColorUnpack(benchmark::State& state) {
  RunStage(state, kStageBackgroundColorUnpack, PixelCountBlock{kA4Pixels}, 3 * kA4Pixels);
}
BENCHMARK(BM_BackgroundColorUnpack);

void BM_SoftwareGamma(benchmark::State& state) {
  SoftwareGammaBlock block{};
  block.channels = 3;
  block.pixels = kA4Pixels;
  for (int c = 0; c < 3; ++c) {
    for (int v = 0; v < 256; ++v) block.tables[c][v] = static_cast<std::uint8_t>(255 - v);
  }
  RunStage(state, kStageSoftwareGamma, block, 3 * kA4Pixels);
}
BENCHMARK(BM_SoftwareGamma);

void BM_BoltYcc422ToC24(benchmark::State& state) {
  RunStage(state, kStageBoltYcc422ToC24, YccBlock(kA4Pixels), 2 * kA4Pixels);
}
BENCHMARK(BM_BoltYcc422ToC24);

void BM_BoltYcc422ToTrueGray(benchmark::State& state) {
  YccToGrayBlock block{};
  block.Pixel = kA4Pixels;
  RunStage(state, kStageBoltYcc422ToTrueGray, block, 2 * kA4Pixels);
}
BENCHMARK(BM_BoltYcc422ToTrueGray);

void Put32(std::uint8_t* block, std::size_t offset, std::uint32_t value) {
  std::memcpy(block + offset, &value, sizeof value);
}

// Grey for line art: the device's grey lines lose their margins, then error diffusion.
void BM_GrayChain(benchmark::State& state) {
  constexpr std::uint32_t kDevicePixels = kA4Pixels + 2 * 40;
  std::uint8_t cut[20] = {};
  Put32(cut, 4, kDevicePixels);  // Pixel
  Put32(cut, 8, 40);             // dwCutLeft
  Put32(cut, 12, 40);            // dwCutRight
  Put32(cut, 16, 20);            // dwCutTop
  const PixelCountBlock diffusion{kA4Pixels};
  RunChain(state, {{kStageCutImage, cut}, {kStageErrorDiffusion, &diffusion}},
           std::size_t{kDevicePixels} * kBlockLines);
}
BENCHMARK(BM_GrayChain);

// Colour of the three-segment sensor at 600 dpi: pixel reordering of each YCC 4:2:2
// plane, then conversion to RGB.
void BM_ColorChain(benchmark::State& state) {
  constexpr std::uint32_t kSensorPixels = 5160;
  std::uint8_t pack[28] = {};
  Put32(pack, 0, 600);            // dwResolution
  Put32(pack, 4, 1);              // dwPixelSize
  Put32(pack, 8, 0);              // dwLeft
  Put32(pack, 12, kSensorPixels); // dwPixels
  pack[16] = 1;                   // blReverse (front)
  const YccToColorBlock ycc = YccBlock(kSensorPixels);
  RunChain(state, {{kStageBoltCisPack, pack}, {kStageBoltYcc422ToC24, &ycc}},
           std::size_t{4} * kSensorPixels * (kBlockLines / 2));
}
BENCHMARK(BM_ColorChain);

}  // namespace
