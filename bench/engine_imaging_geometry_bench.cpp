// Throughput of the geometry stages: scaling, cutting, line alignment, sensor packs, mirror, padding.
//
// Every benchmark runs one stage through the image-process chain, as the scan
// threads do, and reports input MB/s (bytes_per_second) with the same rate as
// a multiple of a single-core memcpy measured in this run (x_memcpy) and of the
// 53 MB/s that USB 2.0 high speed carries (x_usb; the goal is 10 or more).
// Blocks are 64 lines of an A4 page at 300 dpi (2480 pixels); the sensor packs
// take 600 dpi lines of their sensors.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

#include "imaging/chain/image_process_chain.h"
#include "imaging/chain/stage_list.h"
#include "imaging/geometry/geometry_blocks.h"
#include "imaging_bench_support.h"

namespace {

using namespace pw::engine;
using namespace pw::bench;
using namespace pw::engine::geometry;

constexpr std::uint32_t kA4Lines = 3508;

// One stage over blocks of kBlockLines lines; the page restarts (a chain
// reset) whenever a page's worth of lines has passed, as in a scan.
template <class Block>
void RunStage(benchmark::State& state, std::uint32_t id, const Block& block, std::size_t line_bytes) {
  const StageListEntry entry{id, &block};
  ImageProcessChain chain;
  if (!chain.Create(1, &entry) || !chain.ResetChain()) {
    state.SkipWithError("the chain could not be created");
    return;
  }
  const std::vector<std::uint8_t> input = Content(line_bytes * kBlockLines);
  std::uint32_t lines = 0;
  for (auto _ : state) {
    ChainBlock out;
    if (!chain.ProcessBlock(input.data(), input.size(), out)) {
      state.SkipWithError("the stage failed");
      return;
    }
    benchmark::DoNotOptimize(out.data);
    lines += kBlockLines;
    if (lines >= kA4Lines) {
      lines = 0;
      chain.ResetChain();
    }
  }
  ReportRates(state, input.size());
}

BENCHMARK(BM_Memcpy);

// An A4 page at 300 dpi scaled to `dest_dpi`.
ScaleBlock PageScale(std::uint32_t dest_dpi, bool color) {
  ScaleBlock block{};
  block.dwSrcWidth = kA4Pixels;
  block.dwSrcLength = kA4Lines;
  block.dwDestWidth = kA4Pixels * dest_dpi / 300;
  block.dwDestLength = kA4Lines * dest_dpi / 300;
  block.blColor = color ? 1 : 0;
  return block;
}

// Args: destination dpi, colour (1) or grey (0).
void BM_BilinearScale(benchmark::State& state) {
  const bool color = state.range(1) != 0;
  RunStage(state, kStageBilinearScale, PageScale(static_cast<std::uint32_t>(state.range(0)), color),
           kA4Pixels * (color ? 3 : 1));
}
BENCHMARK(BM_BilinearScale)->Args({200, 0})->Args({200, 1})->Args({400, 0})->Args({400, 1})->Args({150, 1});

void BM_NearestScale(benchmark::State& state) {
  const bool color = state.range(1) != 0;
  RunStage(state, kStageNearestScale, PageScale(static_cast<std::uint32_t>(state.range(0)), color),
           kA4Pixels * (color ? 3 : 1));
}
BENCHMARK(BM_NearestScale)->Args({200, 0})->Args({200, 1})->Args({400, 1});

void BM_HighQualityScaleUp(benchmark::State& state) {
  RunStage(state, kStageHighQualityScaleUp, PageScale(600, true), kA4Pixels * 3);
}
BENCHMARK(BM_HighQualityScaleUp);

void BM_CutImage(benchmark::State& state) {
  CutImageBlock block{};
  block.blColor = 1;
  block.blDelayCutTop = static_cast<std::uint8_t>(state.range(0));
  block.Pixel = kA4Pixels;
  block.dwCutLeft = 40;
  block.dwCutRight = 40;
  block.dwCutTop = 30;
  RunStage(state, kStageCutImage, block, kA4Pixels * 3);
}
BENCHMARK(BM_CutImage)->Arg(0)->Arg(1);

void BM_LineDifference(benchmark::State& state) {
  const LineDifferenceBlock block{kA4Pixels, {0, 4, 8}};
  RunStage(state, kStageLineDifference, block, kA4Pixels * 3);
}
BENCHMARK(BM_LineDifference);

// Arg: bytes per pixel (1 for the YCC planes, 3 for colour).
void BM_BoltCisPack(benchmark::State& state) {
  BoltCisPackBlock block{};
  block.dwResolution = 600;
  block.dwPixelSize = static_cast<std::uint32_t>(state.range(0));
  block.dwLeft = 40;
  block.dwPixels = 5160 - 80;
  block.blReverse = 1;
  RunStage(state, kStageBoltCisPack, block, 5160 * block.dwPixelSize);
}
BENCHMARK(BM_BoltCisPack)->Arg(1)->Arg(3);

void BM_Ls7200RgbCisPack(benchmark::State& state) {
  Ls7200CisPackBlock block{};
  block.dwPixelsPerSection = 1290;
  block.dwBytesPerPixel = 3;
  block.dwLeft = 0;
  block.dwPixels = 4 * 1280;
  for (int s = 0; s < 4; ++s) {
    block.bCutSection[s][0] = 5;
    block.bCutSection[s][1] = 5;
    block.bSectionOrder[s] = static_cast<std::uint8_t>(3 - s);
  }
  RunStage(state, kStageLs7200RgbCisPack, block, 4 * 1290 * 3);
}
BENCHMARK(BM_Ls7200RgbCisPack);

void BM_HorizontalMirror(benchmark::State& state) {
  RunStage(state, kStageHorizontalMirror, HorizontalMirrorBlock{kA4Pixels, 3}, kA4Pixels * 3);
}
BENCHMARK(BM_HorizontalMirror);

void BM_LeftRightPadding(benchmark::State& state) {
  const LeftRightPaddingBlock block{kA4Pixels * 3, 60, 60, 0, {}};
  RunStage(state, kStageLeftRightPadding, block, kA4Pixels * 3);
}
BENCHMARK(BM_LeftRightPadding);

void BM_NoProcessing(benchmark::State& state) {
  RunStage(state, kStageNoProcessing, NoProcessingBlock{kA4Pixels}, kA4Pixels * 3);
}
BENCHMARK(BM_NoProcessing);

}  // namespace
