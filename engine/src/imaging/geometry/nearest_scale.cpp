// Stage 20 "Nearest Scale": lines and pixels picked from the nearest source position.
#include "nearest_scale.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "block_lines.h"
#include "mul_div.h"

namespace pw::engine::geometry {

StageFault NearestScale::Prepare(const ScaleBlock& block) {
  block_ = block;
  channels_ = block.blColor != 0 ? 3 : 1;
  // A zero source width with output columns would point every column into an empty line.
  if (block.dwDestWidth != 0 && block.dwSrcWidth == 0) return kParameterFault;
  // Configure refuses zero ratios and restarts the page totals.
  if (const StageFault fault = lines_.Configure(block)) return fault;
  try {
    columns_.assign(static_cast<std::size_t>(block.dwDestWidth) * channels_, 0);
  } catch (const std::bad_alloc&) {
    return kAllocationFault;
  }
  for (std::uint32_t i = 0; i < block.dwDestWidth; ++i) {
    // Source pixel floor(i × src ÷ dest): with src 100 and dest 40, output pixel 3 takes pixel 7.
    // Entries are byte offsets, so in colour its green byte is 1 + 3 × 7 = 22.
    const auto pixel = static_cast<std::uint32_t>(MulDiv(i, block.dwSrcWidth, block.dwDestWidth));
    for (std::uint32_t c = 0; c < channels_; ++c) columns_[i * channels_ + c] = c + channels_ * pixel;
  }
  return kNoFault;
}

void NearestScale::Reset() { lines_.Reset(); }

StageFault NearestScale::Process(const std::uint8_t* input, std::size_t size, OutputSink& sink,
                                 std::size_t& produced) {
  produced = 0;
  const std::uint64_t source_line = std::uint64_t{block_.dwSrcWidth} * channels_;
  const std::size_t dest_line = columns_.size();
  const std::uint64_t n = WholeLines(size, source_line);
  // MulDiv below takes n as a 32-bit ratio term, so larger block line counts are refused.
  if (n > UINT32_MAX) return kParameterFault;
  const std::uint64_t m = lines_.Next(n);
  if (m > UINT32_MAX) return kParameterFault;
  const auto out_size = OutputBytes(m, dest_line);
  if (!out_size) return kAllocationFault;
  std::uint8_t* out = sink.Reserve(*out_size);
  if (out == nullptr) return kAllocationFault;

  // By rate, the fields hold another job's line counts; the block's own
  // counts are the only ratio that keeps every pick inside the block.
  const bool block_ratio = n < m || lines_.by_rate();
  // No real pick can equal this, so the first line is always gathered.
  std::uint64_t previous = UINT64_MAX;
  for (std::uint64_t i = 0; i < m; ++i) {
    std::uint64_t pick = block_ratio
        ? MulDiv(i, static_cast<std::uint32_t>(n), static_cast<std::uint32_t>(m))
        : MulDiv(i, block_.dwSrcLength, block_.dwDestLength);
    // Rounding or the page ratio can reach past the block; the last line of the block stands in.
    pick = std::min(pick, n - 1);
    std::uint8_t* line = out + i * dest_line;
    // A repeated pick copies the output line just written instead of gathering its columns again.
    if (pick == previous) {
      std::memcpy(line, line - dest_line, dest_line);
      continue;
    }
    const std::uint8_t* source = input + pick * source_line;
    for (std::size_t j = 0; j < dest_line; ++j) line[j] = source[columns_[j]];
    previous = pick;
  }
  produced = *out_size;
  return kNoFault;
}

}  // namespace pw::engine::geometry
