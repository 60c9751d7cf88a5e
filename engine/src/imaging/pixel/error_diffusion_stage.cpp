// Stage 15 "Gray 8 to Error Diffusion": error diffusion that stops at strong edges.
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <utility>

#include "imaging/chain/stage_catalog.h"
#include "imaging/pixel/pixel_blocks.h"

namespace pw::engine {

namespace {

// Above this local contrast the error is not carried into the pixel, so text
// edges stay sharp.
constexpr int kEdgeContrast = 70;

// Lines diffused side by side (see DiffuseLines).
constexpr std::uint64_t kWaveLines = 2;

struct ErrorDiffusionState : StageState {
  std::uint64_t line_counter = 0;  // lines since the page start
  std::uint64_t row_length = 0;    // Pixel + 1: index j + 1 holds the error of pixel j
  // Two separate rows of row_length values; which one holds the previous
  // line alternates by line.
  std::unique_ptr<std::int16_t[]> rows;
};

void PrepareErrorDiffusion(StageContext& context) {
  const auto block = ReadBlock<PixelCountBlock>(context);
  auto* state = MakeStageState<ErrorDiffusionState>(context, kStatusNoMemory, kErrorNoMemory);
  if (state == nullptr) return;
  state->row_length = std::uint64_t{block.Pixel} + 1;
  const std::uint64_t values = 2 * state->row_length + 2;  // two spare values
  if (values > SIZE_MAX / sizeof(std::int16_t)) {
    FailStage(context, kStatusNoMemory, kErrorNoMemory);
    return;
  }
  try {
    state->rows = std::make_unique_for_overwrite<std::int16_t[]>(static_cast<std::size_t>(values));
  } catch (const std::bad_alloc&) {
    FailStage(context, kStatusNoMemory, kErrorNoMemory);
  }
}

void ResetErrorDiffusion(StageContext& context) {
  if (auto* state = StageStateOf<ErrorDiffusionState>(context)) state->line_counter = 0;
}

void DestroyErrorDiffusion(StageContext& context) { context.state.reset(); }

// One line of a block and where its pixels go.
struct LineJob {
  const std::uint8_t* line;
  const std::uint8_t* below;  // the next line of the block; the line itself for the last one
  const std::int16_t* up;     // the previous line's errors
  std::int16_t* cur;          // this line's errors
  std::uint64_t first_bit;    // output bit of the line's first pixel
};

// Pixel j of a line; kLast for the line's last pixel, which takes its upper
// left error for the two right-hand upper values and itself for its right
// neighbour. `left` carries the error of the pixel to the left in a register
// (it is also stored in the row for the next line). Written without
// data-dependent branches: mid-grey areas would make them unpredictable.
template <bool kLast>
inline void DiffusePixel(const LineJob& job, std::uint64_t j, int& left, std::uint8_t* out) {
  const std::int16_t* up = job.up;
  const int n0 = 255 - job.line[j];
  const int right_up = kLast ? up[j] : up[j + 1];
  const int far_up = kLast ? up[j] : up[j + 2];
  const int o = 255 - job.below[j];
  const int v = kLast ? n0 : 255 - job.line[j + 1];
  const int u = kLast ? o : 255 - job.below[j + 1];
  const bool edge = std::abs(n0 - o) + std::abs(n0 - v) + std::abs(u - o) + std::abs(u - v) > kEdgeContrast;

  const int t = (7 * left + up[j] + 5 * right_up + 3 * far_up) / 16;  // truncates toward zero
  const int n = n0 + (edge ? 0 : t);
  // Above 255 dark and below 0 light, both without error; else dark from 128 on.
  const bool dark = n >= 128;
  int error = dark ? n - 255 : n;
  if (static_cast<unsigned>(n) > 255u) error = 0;
  job.cur[j + 1] = static_cast<std::int16_t>(error);
  left = error;
  // Bits past the last whole output byte land in the spare byte after it.
  const std::uint64_t b = job.first_bit + j;
  out[b / 8] &= static_cast<std::uint8_t>(~(static_cast<unsigned>(!dark) << (7 - b % 8)));
}

// kLines lines at once, each two pixels behind the line above: a line needs
// the errors of the line above up to the pixel above-right, and it overwrites
// the row two lines up only where the line between has already read it. The
// error chains of the lines are independent, so the processor runs them side
// by side.
template <std::size_t kLines>
void DiffuseLines(const LineJob (&jobs)[kLines], std::uint64_t pixel, std::uint8_t* out) {
  constexpr std::uint64_t kLag = 2;
  int left[kLines];
  for (std::size_t k = 0; k < kLines; ++k) left[k] = jobs[k].cur[0];
  // Step s runs pixel s - 2k of line k, where the line has one.
  auto checked_step = [&](std::uint64_t s) {
    [&]<std::size_t... k>(std::index_sequence<k...>) {
      (([&] {
         if (s < kLag * k) return;
         const std::uint64_t j = s - kLag * k;
         if (j + 1 < pixel) {
           DiffusePixel<false>(jobs[k], j, left[k], out);
         } else if (j + 1 == pixel) {
           DiffusePixel<true>(jobs[k], j, left[k], out);
         }
       }()),
       ...);
    }(std::make_index_sequence<kLines>{});
  };
  const std::uint64_t steps = pixel + kLag * (kLines - 1);
  std::uint64_t s = 0;
  for (; s < kLag * (kLines - 1) && s < steps; ++s) checked_step(s);
  // Here every line is at a pixel before its last one: no checks.
  for (; s + 1 < pixel; ++s) {
    [&]<std::size_t... k>(std::index_sequence<k...>) {
      (DiffusePixel<false>(jobs[k], s - kLag * k, left[k], out), ...);
    }(std::make_index_sequence<kLines>{});
  }
  for (; s < steps; ++s) checked_step(s);
}

void GrayToErrorDiffusion(StageContext& context) {
  const auto block = ReadBlock<PixelCountBlock>(context);
  auto* state = StageStateOf<ErrorDiffusionState>(context);
  const std::uint64_t pixel = block.Pixel;
  const std::uint64_t lines = WholeLines(context.input_size, pixel);
  const std::uint64_t out_bytes = lines * pixel / 8;
  if (!EnsureOutput(context, out_bytes)) return;
  std::uint8_t* out = context.output;
  std::fill_n(out, static_cast<std::size_t>(out_bytes + 1), std::uint8_t{0xFF});

  std::int16_t* first = state->rows.get();
  std::int16_t* second = first + state->row_length;
  if (state->line_counter == 0 && lines > 0) {
    std::fill_n(first, static_cast<std::size_t>(2 * state->row_length), std::int16_t{-1});
  }
  auto job = [&](std::uint64_t l) {
    // Even page lines read the first row and write the second; odd ones the reverse.
    const bool even = (state->line_counter + l) % 2 == 0;
    const std::uint8_t* line = context.input + l * pixel;
    return LineJob{line, l + 1 < lines ? line + pixel : line, even ? first : second,
                   even ? second : first, l * pixel};
  };
  std::uint64_t l = 0;
  for (; l + kWaveLines <= lines; l += kWaveLines) {
    const LineJob jobs[kWaveLines] = {job(l), job(l + 1)};
    DiffuseLines(jobs, pixel, out);
  }
  for (; l < lines; ++l) {
    const LineJob jobs[1] = {job(l)};
    DiffuseLines(jobs, pixel, out);
  }
  state->line_counter += lines;
  context.output_size = static_cast<std::size_t>(out_bytes);
}

}  // namespace

const StageFunctions kErrorDiffusionStage{&PrepareErrorDiffusion, &ResetErrorDiffusion,
                                          &GrayToErrorDiffusion, &DestroyErrorDiffusion};

}  // namespace pw::engine
