// Stage 34 "Left Right Padding": bytes of one value added on both sides of every line.
#pragma once

#include <cstddef>
#include <cstdint>

#include "geometry_blocks.h"
#include "output_sink.h"
#include "stage_fault.h"

namespace pw::engine::geometry {

class LeftRightPadding {
 public:
  void Prepare(const LeftRightPaddingBlock& block) { block_ = block; }
  StageFault Process(const std::uint8_t* input, std::size_t size, OutputSink& sink,
                     std::size_t& produced) const;

 private:
  LeftRightPaddingBlock block_{};
};

}  // namespace pw::engine::geometry
