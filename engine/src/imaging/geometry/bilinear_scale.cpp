// Stage 19 "Bilinear Scale": linear interpolation across and down, continued across blocks.
#include "bilinear_scale.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>

#include "bilinear_taps.h"
#include "block_lines.h"

namespace pw::engine::geometry {
namespace {

constexpr std::uint32_t kFeatureSse = 0x04;
constexpr std::uint32_t kFeatureSse2 = 0x08;

// Fixed-point sums are unsigned; one that reaches 2^31 stands for white.
inline std::uint32_t FixedToSample(std::uint32_t sum) {
  return sum >= 0x80000000u ? 255u : sum >> kWeightShift;
}

inline std::uint8_t FloatToSample(float value) {
  return static_cast<std::uint8_t>(value > 255.0f ? 255.0f : value);
}

// Kept apart with unaliased pointers so that the compiler can vectorise it.
void BlendRows(const std::uint32_t* __restrict h0, std::uint32_t w0, const std::uint32_t* __restrict h1,
               std::uint32_t w1, std::uint8_t* __restrict out, std::size_t count) {
  for (std::size_t j = 0; j < count; ++j) out[j] = static_cast<std::uint8_t>(FixedToSample(w0 * h0[j] + w1 * h1[j]));
}

}  // namespace

StageFault BilinearScale::Prepare(const ScaleBlock& block, std::uint32_t features) {
  block_ = block;
  floating_point_ = (features & kFeatureSse) != 0 && (features & kFeatureSse2) == 0;
  channels_ = block.blColor != 0 ? 3 : 1;
  if (block.dwDestWidth != 0 && block.dwSrcWidth == 0) return kParameterFault;
  if (const StageFault fault = lines_.Configure(block)) return fault;
  source_line_ = std::size_t{block.dwSrcWidth} * channels_;
  dest_line_ = std::size_t{block.dwDestWidth} * channels_;
  cache_lines_ = lines_.by_rate() ? 0 : block.dwSrcLength / block.dwDestLength + 1;
  try {
    column0_.resize(block.dwDestWidth);
    column1_.resize(block.dwDestWidth);
    column_weight1_.resize(block.dwDestWidth);
    column_float0_.resize(block.dwDestWidth);
    column_float1_.resize(block.dwDestWidth);
    cache_.assign(cache_lines_ * source_line_, 0);
    for (std::size_t slot = 0; slot < 2; ++slot) {
      if (floating_point_) {
        resampled_float_[slot].assign(dest_line_, 0.0f);
      } else {
        resampled_fixed_[slot].assign(dest_line_, 0);
      }
    }
  } catch (const std::bad_alloc&) {
    return kAllocationFault;
  } catch (const std::length_error&) {
    return kAllocationFault;
  }
  const std::int64_t last_pixel = std::int64_t{block.dwSrcWidth} - 1;
  for (std::uint32_t k = 0; k < block.dwDestWidth; ++k) {
    const BilinearTap tap = TapAt(std::int64_t{k} * block.dwSrcWidth, block.dwDestWidth);
    // The second tap of the last pixel can point one past the line; the last
    // pixel stands in for it.
    const auto p0 = static_cast<std::uint32_t>(std::min(tap.index, last_pixel));
    const auto p1 = static_cast<std::uint32_t>(std::min(tap.index + 1, last_pixel));
    column0_[k] = p0 * channels_;
    column1_[k] = p1 * channels_;
    column_weight1_[k] = tap.weight1;
    column_float0_[k] = tap.float_weight0;
    column_float1_[k] = tap.float_weight1;
  }
  Reset();
  return kNoFault;
}

void BilinearScale::Reset() {
  lines_.Reset();
  phase_ = 0;
  std::fill(cache_.begin(), cache_.end(), std::uint8_t{0});
}

template <std::uint32_t kChannels>
void BilinearScale::ResampleFixed(const std::uint8_t* source, std::uint32_t* out) const {
  const std::size_t pixels = column0_.size();
  for (std::size_t k = 0; k < pixels; ++k) {
    const std::uint32_t w1 = column_weight1_[k];
    const std::uint32_t w0 = kWeightOne - w1;
    const std::uint8_t* s0 = source + column0_[k];
    const std::uint8_t* s1 = source + column1_[k];
    for (std::uint32_t c = 0; c < kChannels; ++c) out[k * kChannels + c] = FixedToSample(s0[c] * w0 + s1[c] * w1);
  }
}

void BilinearScale::ResampleInto(const std::uint8_t* source, std::size_t slot) {
  if (floating_point_) {
    float* out = resampled_float_[slot].data();
    for (std::size_t k = 0; k < column0_.size(); ++k) {
      for (std::uint32_t c = 0; c < channels_; ++c) {
        out[k * channels_ + c] =
            source[column0_[k] + c] * column_float0_[k] + source[column1_[k] + c] * column_float1_[k];
      }
    }
    return;
  }
  if (channels_ == 3) {
    ResampleFixed<3>(source, resampled_fixed_[slot].data());
  } else {
    ResampleFixed<1>(source, resampled_fixed_[slot].data());
  }
}

const void* BilinearScale::Resampled(const std::uint8_t* source) {
  for (std::size_t slot = 0; slot < 2; ++slot) {
    if (resampled_source_[slot] == source) {
      next_slot_ = slot ^ 1;  // the other line is the older one
      return floating_point_ ? static_cast<const void*>(resampled_float_[slot].data())
                             : static_cast<const void*>(resampled_fixed_[slot].data());
    }
  }
  const std::size_t slot = next_slot_;
  next_slot_ ^= 1;
  ResampleInto(source, slot);
  resampled_source_[slot] = source;
  return floating_point_ ? static_cast<const void*>(resampled_float_[slot].data())
                         : static_cast<const void*>(resampled_fixed_[slot].data());
}

void BilinearScale::WriteFixedLine(const std::uint8_t* row0, std::uint32_t w1, const std::uint8_t* row1,
                                   std::uint8_t* out) {
  const std::uint32_t w0 = kWeightOne - w1;
  // Rows whose weight is 0 are never read, nor resampled.
  const auto* h0 = w0 != 0 ? static_cast<const std::uint32_t*>(Resampled(row0)) : nullptr;
  const auto* h1 = w1 != 0 ? static_cast<const std::uint32_t*>(Resampled(row1)) : nullptr;
  if (h1 == nullptr) {
    // A whole weight on one row: 2^23 × h >> 23 is h itself (h is at most 255).
    for (std::size_t j = 0; j < dest_line_; ++j) out[j] = static_cast<std::uint8_t>(h0[j]);
  } else if (h0 == nullptr) {
    for (std::size_t j = 0; j < dest_line_; ++j) out[j] = static_cast<std::uint8_t>(FixedToSample(w1 * h1[j]));
  } else {
    BlendRows(h0, w0, h1, w1, out, dest_line_);
  }
}

void BilinearScale::WriteFloatLine(const std::uint8_t* row0, float w0, const std::uint8_t* row1, float w1,
                                   std::uint8_t* out) {
  const auto* h0 = w0 != 0.0f ? static_cast<const float*>(Resampled(row0)) : nullptr;
  const auto* h1 = w1 != 0.0f ? static_cast<const float*>(Resampled(row1)) : nullptr;
  for (std::size_t j = 0; j < dest_line_; ++j) {
    float sum = 0.0f;
    if (h0 != nullptr) sum += w0 * h0[j];
    if (h1 != nullptr) sum += w1 * h1[j];
    out[j] = FloatToSample(sum);
  }
}

void BilinearScale::KeepTail(const std::uint8_t* input, std::uint64_t lines) {
  if (cache_lines_ == 0 || source_line_ == 0) return;
  if (lines >= cache_lines_) {
    std::memcpy(cache_.data(), input + (lines - cache_lines_) * source_line_, cache_.size());
    return;
  }
  const std::size_t keep = (cache_lines_ - lines) * source_line_;
  std::memmove(cache_.data(), cache_.data() + lines * source_line_, keep);
  std::memcpy(cache_.data() + keep, input, lines * source_line_);
}

StageFault BilinearScale::Process(const std::uint8_t* input, std::size_t size, OutputSink& sink,
                                  std::size_t& produced) {
  produced = 0;
  const std::uint64_t n = WholeLines(size, source_line_);
  if (n > UINT32_MAX) return kParameterFault;
  const std::uint64_t m = lines_.Next(n);
  if (m > UINT32_MAX) return kParameterFault;
  const auto out_size = OutputBytes(m, dest_line_);
  if (!out_size) return kAllocationFault;
  std::uint8_t* out = sink.Reserve(*out_size);
  if (out == nullptr) return kAllocationFault;

  // Rows advance by source ÷ destination lines; by rate, by the inverse rate
  // with every block starting afresh.
  const bool by_rate = lines_.by_rate();
  const std::uint32_t step_numerator = by_rate ? block_.dwYRateFraction[1] : block_.dwSrcLength;
  const std::uint32_t step_denominator = by_rate ? block_.dwYRateFraction[0] : block_.dwDestLength;
  const std::int64_t phase = by_rate ? 0 : phase_;

  // A line of the previous call may sit at the same address as one of this block.
  resampled_source_[0] = resampled_source_[1] = nullptr;
  const auto row = [&](std::int64_t index) -> const std::uint8_t* {
    if (index >= 0) {
      // The second tap of the block's last row may reach one past the block;
      // the last line stands in for it.
      const auto line = std::min<std::uint64_t>(static_cast<std::uint64_t>(index), n - 1);
      return input + line * source_line_;
    }
    if (cache_lines_ == 0) return input;  // by rate, rows never lie behind the block
    const auto back = std::min<std::uint64_t>(static_cast<std::uint64_t>(-index), cache_lines_);
    return cache_.data() + (cache_lines_ - back) * source_line_;
  };

  for (std::uint64_t k = 0; k < m; ++k) {
    const std::int64_t position = static_cast<std::int64_t>(k) * step_numerator - phase;
    const BilinearTap tap = TapAt(position, step_denominator);
    std::uint8_t* line = out + k * dest_line_;
    const std::uint8_t* row0 = row(tap.index);
    const std::uint8_t* row1 = row(tap.index + 1);
    if (floating_point_) {
      WriteFloatLine(row0, tap.float_weight0, row1, tap.float_weight1, line);
    } else {
      WriteFixedLine(row0, tap.weight1, row1, line);
    }
  }

  if (!by_rate) {
    KeepTail(input, n);
    // The next block's first row continues where this one's rows stopped.
    const std::int64_t final_position = static_cast<std::int64_t>(m) * step_numerator - phase;
    phase_ = static_cast<std::int64_t>(n) * step_denominator - final_position;
  }
  produced = *out_size;
  return kNoFault;
}

}  // namespace pw::engine::geometry
