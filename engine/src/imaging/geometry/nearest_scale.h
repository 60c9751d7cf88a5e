// Stage 20 "Nearest Scale": lines and pixels picked from the nearest source position.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "geometry_blocks.h"
#include "output_sink.h"
#include "scale_line_count.h"
#include "stage_fault.h"

namespace pw::engine::geometry {

class NearestScale {
 public:
  StageFault Prepare(const ScaleBlock& block);
  void Reset();
  StageFault Process(const std::uint8_t* input, std::size_t size, OutputSink& sink,
                     std::size_t& produced);

 private:
  ScaleBlock block_{};
  std::uint32_t channels_ = 1;
  // Source byte of every output byte of a line.
  std::vector<std::uint32_t> columns_;
  ScaleLineCount lines_;
};

}  // namespace pw::engine::geometry
