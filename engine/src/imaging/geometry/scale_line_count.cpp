// How many output lines a scaling stage makes of each block of a page.
#include "scale_line_count.h"

#include "mul_div.h"

namespace pw::engine::geometry {

StageFault ScaleLineCount::Configure(const ScaleBlock& block) {
  by_rate_ = block.blYByRate != 0;
  if (by_rate_) {
    numerator_ = block.dwYRateFraction[0];
    denominator_ = block.dwYRateFraction[1];
  } else {
    numerator_ = block.dwDestLength;
    denominator_ = block.dwSrcLength;
  }
  // A zero numerator would make the row step of the bilinear stage infinite.
  if (numerator_ == 0 || denominator_ == 0) return kParameterFault;
  Reset();
  return kNoFault;
}

void ScaleLineCount::Reset() {
  source_total_ = 0;
  output_total_ = 0;
}

std::uint64_t ScaleLineCount::Next(std::uint64_t source_lines) {
  if (by_rate_) return MulDiv(source_lines, numerator_, denominator_);
  source_total_ += source_lines;
  const std::uint64_t total = MulDiv(source_total_, numerator_, denominator_);
  const std::uint64_t lines = total - output_total_;
  output_total_ = total;
  return lines;
}

}  // namespace pw::engine::geometry
