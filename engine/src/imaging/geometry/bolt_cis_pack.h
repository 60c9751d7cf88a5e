// Stage 31 "Bolt Cis Pack": the three interleaved segments of a contact sensor laid side by side.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "geometry_blocks.h"
#include "output_sink.h"
#include "stage_fault.h"

namespace pw::engine::geometry {

class BoltCisPack {
 public:
  // Refuses a window (dwLeft, dwPixels) that does not lie inside the sensor.
  StageFault Prepare(const BoltCisPackBlock& block);
  StageFault Process(const std::uint8_t* input, std::size_t size, OutputSink& sink,
                     std::size_t& produced) const;

  // Pixels of one segment: 1720 at 600 dpi, else 860.
  static std::uint32_t SegmentPixels(std::uint32_t resolution);

 private:
  std::size_t source_line_ = 0;
  std::size_t first_ = 0;  // first table entry of a line
  std::size_t dest_line_ = 0;
  // Source byte of every byte of the unpacked line.
  std::vector<std::uint32_t> table_;
};

}  // namespace pw::engine::geometry
