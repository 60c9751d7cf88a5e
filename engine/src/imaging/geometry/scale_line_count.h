// How many output lines a scaling stage makes of each block of a page.
#pragma once

#include <cstdint>

#include "geometry_blocks.h"
#include "stage_fault.h"

namespace pw::engine::geometry {

// With a rate, every block is scaled by itself; otherwise running totals since
// the page start keep the page's line count exact however it is split.
class ScaleLineCount {
 public:
  // Refuses ratios with a zero divisor.
  StageFault Configure(const ScaleBlock& block);
  void Reset();
  // Output lines for a block of `source_lines`; advances the page totals.
  std::uint64_t Next(std::uint64_t source_lines);

  bool by_rate() const { return by_rate_; }
  // Source lines of the page before the current block (after Next: including it).
  std::uint64_t source_total() const { return source_total_; }
  std::uint64_t output_total() const { return output_total_; }

 private:
  bool by_rate_ = false;
  std::uint32_t numerator_ = 1;
  std::uint32_t denominator_ = 1;
  std::uint64_t source_total_ = 0;
  std::uint64_t output_total_ = 0;
};

}  // namespace pw::engine::geometry
