// Stage 33 "Horizontal Mirror": the pixels of every line in reverse order.
#pragma once

#include <cstddef>
#include <cstdint>

#include "geometry_blocks.h"
#include "output_sink.h"
#include "stage_fault.h"

namespace pw::engine::geometry {

class HorizontalMirror {
 public:
  void Prepare(const HorizontalMirrorBlock& block) { block_ = block; }
  StageFault Process(const std::uint8_t* input, std::size_t size, OutputSink& sink,
                     std::size_t& produced) const;

 private:
  HorizontalMirrorBlock block_{};
};

}  // namespace pw::engine::geometry
