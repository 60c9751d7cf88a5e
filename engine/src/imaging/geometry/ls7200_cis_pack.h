// Stage 32 "LS7200 RGB Cis Pack": the four interleaved sections of a contact sensor reordered and cut.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "geometry_blocks.h"
#include "output_sink.h"
#include "stage_fault.h"

namespace pw::engine::geometry {

class Ls7200CisPack {
 public:
  // Refuses section cuts wider than a section and section numbers above 3.
  StageFault Prepare(const Ls7200CisPackBlock& block);
  StageFault Process(const std::uint8_t* input, std::size_t size, OutputSink& sink,
                     std::size_t& produced) const;

 private:
  std::size_t source_line_ = 0;
  std::size_t first_ = 0;  // first table entry of a line
  std::size_t dest_line_ = 0;
  // Source byte of every kept byte; the line beyond them is white.
  std::vector<std::uint32_t> table_;
};

}  // namespace pw::engine::geometry
