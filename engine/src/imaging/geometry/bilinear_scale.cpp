// Stage 19 "Bilinear Scale": linear interpolation across and down, continued across blocks.
#include "bilinear_scale.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>

#if defined(__i386__) || defined(__x86_64__)
#include <smmintrin.h>
#endif

#include "bilinear_taps.h"
#include "imaging/chain/processor_features.h"
#include "block_lines.h"

namespace pw::engine::geometry {
namespace {


// Fixed-point sums are unsigned; one that reaches 2^31 stands for white.
inline std::uint32_t FixedToSample(std::uint32_t sum) {
  return sum >= 0x80000000u ? 255u : sum >> kWeightShift;
}

inline std::uint8_t FloatToSample(float value) {
  return static_cast<std::uint8_t>(value > 255.0f ? 255.0f : value);
}

// Two taps whose weights sum to 2^23 over samples of at most 255 never reach
// 2^31, and (w0 a + w1 b) >> 23 = a + floor((b - a) w1 / 2^23): one product in
// place of two, and no white rule. Every weight here is below 2^23, so the
// product stays within int32.
inline std::uint32_t Interpolate(std::uint32_t a, std::uint32_t b, std::uint32_t w1) {
  const std::int32_t difference = static_cast<std::int32_t>(b) - static_cast<std::int32_t>(a);
  return static_cast<std::uint32_t>(static_cast<std::int32_t>(a) + ((difference * static_cast<std::int32_t>(w1)) >> kWeightShift));
}

// Kept apart with unaliased pointers so that the compiler can vectorise it.
void BlendRows(const std::uint32_t* __restrict h0, const std::uint32_t* __restrict h1, std::uint32_t w1,
               std::uint8_t* __restrict out, std::size_t count) {
  for (std::size_t j = 0; j < count; ++j) out[j] = static_cast<std::uint8_t>(Interpolate(h0[j], h1[j], w1));
}

#if defined(__i386__) || defined(__x86_64__)
#define PW_HAS_SSE41_BLEND 1
__attribute__((target("sse4.1"))) inline __m128i InterpolateFour(const std::uint32_t* h0, const std::uint32_t* h1,
                                                                 __m128i w1) {
  const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(h0));
  const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(h1));
  return _mm_add_epi32(a, _mm_srai_epi32(_mm_mullo_epi32(_mm_sub_epi32(b, a), w1), kWeightShift));
}

// Sixteen samples a round; answers how many it blended.
__attribute__((target("sse4.1"))) std::size_t BlendRowsSse41(const std::uint32_t* h0, const std::uint32_t* h1,
                                                              std::uint32_t w1, std::uint8_t* out,
                                                              std::size_t count) {
  const __m128i weight = _mm_set1_epi32(static_cast<int>(w1));
  std::size_t j = 0;
  for (; j + 16 <= count; j += 16) {
    const __m128i low = _mm_packs_epi32(InterpolateFour(h0 + j, h1 + j, weight),
                                        InterpolateFour(h0 + j + 4, h1 + j + 4, weight));
    const __m128i high = _mm_packs_epi32(InterpolateFour(h0 + j + 8, h1 + j + 8, weight),
                                         InterpolateFour(h0 + j + 12, h1 + j + 12, weight));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + j), _mm_packus_epi16(low, high));
  }
  return j;
}

// Colour: one output pixel a round from one 8-byte load holding both taps
// (tap 1 is the next source pixel wherever the vector form is used). Each
// round stores four samples, the fourth overwritten by the next round (the
// line keeps a spare sample for the last).
__attribute__((target("sse4.1"))) void ResampleColourSse41(const std::uint8_t* source, const std::uint32_t* column0,
                                                           const std::uint32_t* weight1, std::size_t pixels,
                                                           std::uint32_t* out) {
  for (std::size_t k = 0; k < pixels; ++k) {
    const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(source + column0[k]));
    const __m128i a = _mm_cvtepu8_epi32(bytes);
    const __m128i b = _mm_cvtepu8_epi32(_mm_srli_si128(bytes, 3));
    const __m128i w = _mm_set1_epi32(static_cast<int>(weight1[k]));
    const __m128i r = _mm_add_epi32(a, _mm_srai_epi32(_mm_mullo_epi32(_mm_sub_epi32(b, a), w), kWeightShift));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 3 * k), r);
  }
}

// Grey: four output samples a round, each tap pair one 2-byte load.
__attribute__((target("sse4.1"))) std::size_t ResampleGreySse41(const std::uint8_t* source,
                                                                const std::uint32_t* column0,
                                                                const std::uint32_t* weight1, std::size_t pixels,
                                                                std::uint32_t* out) {
  const auto pair = [&](std::size_t k) {
    std::uint16_t two;
    std::memcpy(&two, source + column0[k], 2);
    return static_cast<int>(two);
  };
  const __m128i low_byte = _mm_set1_epi32(0xFF);
  std::size_t k = 0;
  for (; k + 4 <= pixels; k += 4) {
    const __m128i pairs = _mm_setr_epi32(pair(k), pair(k + 1), pair(k + 2), pair(k + 3));
    const __m128i a = _mm_and_si128(pairs, low_byte);
    const __m128i b = _mm_srli_epi32(pairs, 8);
    const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(weight1 + k));
    const __m128i r = _mm_add_epi32(a, _mm_srai_epi32(_mm_mullo_epi32(_mm_sub_epi32(b, a), w), kWeightShift));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), r);
  }
  return k;
}
#endif

}  // namespace

StageFault BilinearScale::Prepare(const ScaleBlock& block, std::uint32_t features) {
  block_ = block;
  floating_point_ = (features & kFeatureSse) != 0 && (features & kFeatureSse2) == 0;
  sse41_ = (features & kFeatureSse41) != 0;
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
        resampled_fixed_[slot].assign(dest_line_ + 1, 0);  // a spare sample for the colour vector form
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
  // The vector forms read both taps in one load: they serve the leading
  // pixels whose second tap is the next source pixel and whose load stays
  // within the line (8 bytes for colour, 2 for grey).
  const std::size_t load = channels_ == 3 ? 8 : 2;
  vector_pixels_ = 0;
  while (vector_pixels_ < block.dwDestWidth && column1_[vector_pixels_] == column0_[vector_pixels_] + channels_ &&
         column0_[vector_pixels_] + load <= source_line_) {
    ++vector_pixels_;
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
  std::size_t k = 0;
#ifdef PW_HAS_SSE41_BLEND
  if (sse41_) {
    if constexpr (kChannels == 3) {
      ResampleColourSse41(source, column0_.data(), column_weight1_.data(), vector_pixels_, out);
      k = vector_pixels_;
    } else {
      k = ResampleGreySse41(source, column0_.data(), column_weight1_.data(), vector_pixels_, out);
    }
  }
#endif
  for (; k < pixels; ++k) {
    const std::uint32_t w1 = column_weight1_[k];
    const std::uint8_t* s0 = source + column0_[k];
    const std::uint8_t* s1 = source + column1_[k];
    for (std::uint32_t c = 0; c < kChannels; ++c) out[k * kChannels + c] = Interpolate(s0[c], s1[c], w1);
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
    std::size_t done = 0;
#ifdef PW_HAS_SSE41_BLEND
    if (sse41_) done = BlendRowsSse41(h0, h1, w1, out, dest_line_);
#endif
    BlendRows(h0 + done, h1 + done, w1, out + done, dest_line_ - done);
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
