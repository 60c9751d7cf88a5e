// Stage 22 "Cut Image": margins cut from every line and the top lines cut from the page.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "geometry_blocks.h"
#include "output_sink.h"
#include "stage_fault.h"

namespace pw::engine::geometry {

class CutImage {
 public:
  // Refuses cuts wider than the line.
  StageFault Prepare(const CutImageBlock& block);
  void Reset();
  StageFault Process(const std::uint8_t* input, std::size_t size, OutputSink& sink,
                     std::size_t& produced);

 private:
  std::uint64_t cut_top_ = 0;
  std::size_t left_ = 0;  // bytes
  std::size_t kept_ = 0;
  std::size_t line_ = 0;
  // Lines seen since the page start.
  std::uint64_t line_counter_ = 0;
  // With a delayed cut the output lags by cut_top_ lines: the page's first
  // lines come out and its last ones stay behind.
  bool delayed_ = false;
  std::vector<std::uint8_t> ring_;
  std::size_t ring_position_ = 0;
};

}  // namespace pw::engine::geometry
