// Stage 21 "High Quality Scale up": every block scaled by itself, picks by floating ratio.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "geometry_blocks.h"
#include "output_sink.h"
#include "stage_fault.h"

namespace pw::engine::geometry {

class HighQualityScale {
 public:
  StageFault Prepare(const ScaleBlock& block);
  StageFault Process(const std::uint8_t* input, std::size_t size, OutputSink& sink,
                     std::size_t& produced) const;

 private:
  ScaleBlock block_{};
  std::uint32_t channels_ = 1;
  // First source byte of every output pixel.
  std::vector<std::uint32_t> pixels_;
};

}  // namespace pw::engine::geometry
