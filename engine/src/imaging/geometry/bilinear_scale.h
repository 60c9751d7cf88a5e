// Stage 19 "Bilinear Scale": linear interpolation across and down, continued across blocks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "geometry_blocks.h"
#include "output_sink.h"
#include "scale_line_count.h"
#include "stage_fault.h"

namespace pw::engine::geometry {

class BilinearScale {
 public:
  // `features` are the chain's processor flags: SSE without SSE2 selects
  // floating-point weights, anything else fixed point.
  StageFault Prepare(const ScaleBlock& block, std::uint32_t features);
  void Reset();
  StageFault Process(const std::uint8_t* input, std::size_t size, OutputSink& sink,
                     std::size_t& produced);

  bool floating_point() const { return floating_point_; }

 private:
  // One output line from up to two source lines (null where the weight is 0).
  void ResampleInto(const std::uint8_t* source, std::size_t slot);
  template <std::uint32_t kChannels>
  void ResampleFixed(const std::uint8_t* source, std::uint32_t* out) const;
  const void* Resampled(const std::uint8_t* source);
  void WriteFixedLine(const std::uint8_t* row0, std::uint32_t w1, const std::uint8_t* row1,
                      std::uint8_t* out);
  void WriteFloatLine(const std::uint8_t* row0, float w0, const std::uint8_t* row1, float w1,
                      std::uint8_t* out);
  void KeepTail(const std::uint8_t* input, std::uint64_t lines);

  ScaleBlock block_{};
  bool floating_point_ = false;
  bool sse41_ = false;  // the blends four samples a multiply
  std::size_t vector_pixels_ = 0;  // leading output pixels the vector resampling serves
  std::uint32_t channels_ = 1;
  std::size_t source_line_ = 0;
  std::size_t dest_line_ = 0;
  ScaleLineCount lines_;

  // Per output pixel: the first source bytes of its two column taps and the weights.
  std::vector<std::uint32_t> column0_;
  std::vector<std::uint32_t> column1_;
  std::vector<std::uint32_t> column_weight1_;
  std::vector<float> column_float0_;
  std::vector<float> column_float1_;

  // The source lines of the previous block that this block's first rows still
  // reach; the newest is last.
  std::size_t cache_lines_ = 0;
  std::vector<std::uint8_t> cache_;
  // Where the next row lies behind the start of the next block, in units of
  // 1 ÷ the row step's denominator.
  std::int64_t phase_ = 0;

  // The last two horizontally resampled source lines, so that a line is
  // resampled once for all the output lines that use it.
  const std::uint8_t* resampled_source_[2] = {nullptr, nullptr};
  std::vector<std::uint32_t> resampled_fixed_[2];
  std::vector<float> resampled_float_[2];
  std::size_t next_slot_ = 0;
};

}  // namespace pw::engine::geometry
