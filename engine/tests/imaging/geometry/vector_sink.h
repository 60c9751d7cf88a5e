// Test helpers: a growing output buffer and block-wise runs of a geometry stage.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "imaging/geometry/output_sink.h"
#include "imaging/geometry/stage_fault.h"

namespace pw::engine::geometry::fixture {

using Bytes = std::vector<std::uint8_t>;

// Exactly the size asked for, so that the sanitizer catches a stage writing
// past its own count.
class VectorSink final : public OutputSink {
 public:
  std::uint8_t* Reserve(std::size_t size) override {
    buffer_.assign(size, 0xCD);
    return buffer_.data() == nullptr ? reinterpret_cast<std::uint8_t*>(&empty_) : buffer_.data();
  }
  Bytes Take(std::size_t produced) const { return Bytes(buffer_.begin(), buffer_.begin() + produced); }

 private:
  Bytes buffer_;
  std::uint64_t empty_ = 0;
};

// The stage's output for one block, failing the test on a fault.
template <class Stage>
Bytes RunBlock(Stage& stage, const Bytes& block) {
  VectorSink sink;
  std::size_t produced = 0;
  const StageFault fault = stage.Process(block.data(), block.size(), sink, produced);
  if (fault) return Bytes{0xEE, 0xEE, 0xEE};  // never a valid line in these tests
  return sink.Take(produced);
}

// A page fed in blocks of `lines` lines (the last one shorter), outputs joined.
template <class Stage>
Bytes RunPage(Stage& stage, const Bytes& page, std::size_t line_bytes, std::size_t lines) {
  Bytes joined;
  const std::size_t step = line_bytes * lines;
  for (std::size_t at = 0; at < page.size(); at += step) {
    const std::size_t end = at + step < page.size() ? at + step : page.size();
    const Bytes out = RunBlock(stage, Bytes(page.begin() + at, page.begin() + end));
    joined.insert(joined.end(), out.begin(), out.end());
  }
  return joined;
}

// A page of `lines` lines of `width` bytes whose bytes change with line and column.
inline Bytes Pattern(std::size_t width, std::size_t lines, unsigned seed = 1) {
  Bytes page(width * lines);
  std::uint32_t state = seed * 2654435761u;
  for (auto& byte : page) {
    state = state * 1103515245u + 12345u;
    byte = static_cast<std::uint8_t>(state >> 16);
  }
  return page;
}

}  // namespace pw::engine::geometry::fixture
