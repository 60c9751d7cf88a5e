// Stage 23 "Line Difference": red, green and blue rows of a sensor brought onto one document line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "geometry_blocks.h"
#include "output_sink.h"
#include "stage_fault.h"

namespace pw::engine::geometry {

// Output line k holds red from input line skip[0] + k, green from skip[1] + k
// and blue from skip[2] + k; each channel waits in a ring of (largest skip −
// its skip) lines.
class LineDifference {
 public:
  // `features` are the chain's processor flags: with SSSE3 lines are
  // exchanged sixteen pixels at a time.
  StageFault Prepare(const LineDifferenceBlock& block, std::uint32_t features = 0);
  void Reset();
  StageFault Process(const std::uint8_t* input, std::size_t size, OutputSink& sink,
                     std::size_t& produced);

 private:
  std::size_t pixels_ = 0;
  bool ssse3_ = false;
  std::uint64_t skips_[3] = {};
  std::uint64_t counters_[3] = {};
  std::size_t ring_lines_[3] = {};
  std::size_t ring_position_[3] = {};
  std::vector<std::uint8_t> rings_[3];  // one plane of samples per line
  bool started_ = false;
};

}  // namespace pw::engine::geometry
