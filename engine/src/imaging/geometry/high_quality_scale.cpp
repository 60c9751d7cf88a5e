// Stage 21 "High Quality Scale up": every block scaled by itself, picks by floating ratio.
#include "high_quality_scale.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "block_lines.h"
#include "mul_div.h"

namespace pw::engine::geometry {
namespace {

// trunc(index × ratio) with the product rounded to a double first: the x87
// unit of the 32-bit build would otherwise keep extra precision and pick
// another pixel where the product lands next to a whole number.
double Ratio(std::uint32_t source, std::uint32_t dest) {
  volatile double ratio = static_cast<double>(source) / dest;
  return ratio;
}

std::uint64_t Pick(std::uint64_t index, double ratio) {
  volatile double product = static_cast<double>(index) * ratio;
  return static_cast<std::uint64_t>(product);
}

}  // namespace

StageFault HighQualityScale::Prepare(const ScaleBlock& block) {
  block_ = block;
  channels_ = block.blColor != 0 ? 3 : 1;
  if (block.dwSrcLength == 0 || block.dwDestLength == 0) return kParameterFault;
  if (block.dwDestWidth != 0 && block.dwSrcWidth == 0) return kParameterFault;
  try {
    pixels_.assign(block.dwDestWidth, 0);
  } catch (const std::bad_alloc&) {
    return kAllocationFault;
  }
  if (block.dwDestWidth == 0) return kNoFault;
  const double ratio = Ratio(block.dwSrcWidth, block.dwDestWidth);
  for (std::uint32_t j = 0; j < block.dwDestWidth; ++j) {
    // The product can round up onto the next pixel at the right edge.
    const auto pixel = std::min(Pick(j, ratio), std::uint64_t{block.dwSrcWidth} - 1);
    pixels_[j] = static_cast<std::uint32_t>(pixel * channels_);
  }
  return kNoFault;
}

StageFault HighQualityScale::Process(const std::uint8_t* input, std::size_t size, OutputSink& sink,
                                     std::size_t& produced) const {
  produced = 0;
  const std::uint64_t source_line = std::uint64_t{block_.dwSrcWidth} * channels_;
  const std::uint64_t dest_line = std::uint64_t{block_.dwDestWidth} * channels_;
  const std::uint64_t n = WholeLines(size, source_line);
  const std::uint64_t m = MulDiv(n, block_.dwDestLength, block_.dwSrcLength);
  const auto out_size = OutputBytes(m, dest_line);
  if (!out_size) return kAllocationFault;
  std::uint8_t* out = sink.Reserve(*out_size);
  if (out == nullptr) return kAllocationFault;

  const double ratio = Ratio(block_.dwSrcLength, block_.dwDestLength);
  std::uint64_t previous = UINT64_MAX;
  for (std::uint64_t i = 0; i < m; ++i) {
    const std::uint64_t pick = std::min(Pick(i, ratio), n - 1);
    std::uint8_t* line = out + i * dest_line;
    if (pick == previous) {  // scaling up repeats lines
      std::memcpy(line, line - dest_line, dest_line);
      continue;
    }
    previous = pick;
    const std::uint8_t* source = input + pick * source_line;
    if (channels_ == 3) {
      for (std::uint32_t j = 0; j < block_.dwDestWidth; ++j) {
        const std::uint8_t* pixel = source + pixels_[j];
        line[3 * j] = pixel[0];
        line[3 * j + 1] = pixel[1];
        line[3 * j + 2] = pixel[2];
      }
    } else {
      for (std::uint32_t j = 0; j < block_.dwDestWidth; ++j) line[j] = source[pixels_[j]];
    }
  }
  produced = *out_size;
  return kNoFault;
}

}  // namespace pw::engine::geometry
