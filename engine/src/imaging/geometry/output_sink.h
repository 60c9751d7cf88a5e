// Where a geometry stage puts the bytes it produces for one block.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pw::engine::geometry {

// The chain sizes each stage's output before the stage writes it; a stage asks
// once per block for the whole output.
class OutputSink {
 public:
  virtual ~OutputSink() = default;
  // Room for at least `size` bytes, or null when it cannot be had.
  virtual std::uint8_t* Reserve(std::size_t size) = 0;
};

}  // namespace pw::engine::geometry
