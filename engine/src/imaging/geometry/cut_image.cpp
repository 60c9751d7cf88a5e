// Stage 22 "Cut Image": margins cut from every line and the top lines cut from the page.
#include "cut_image.h"

#include <cstring>
#include <new>
#include <stdexcept>

#include "block_lines.h"

namespace pw::engine::geometry {

StageFault CutImage::Prepare(const CutImageBlock& block) {
  // In 64 bits, so that two large cuts cannot wrap into a small sum.
  const std::uint64_t cuts = std::uint64_t{block.dwCutLeft} + block.dwCutRight;
  if (cuts > block.Pixel) return kParameterFault;
  const std::uint64_t factor = block.blColor != 0 ? 3 : 1;
  const std::uint64_t divisor = block.blOneBit != 0 ? 8 : 1;
  left_ = static_cast<std::size_t>(block.dwCutLeft * factor / divisor);
  kept_ = static_cast<std::size_t>((block.Pixel - cuts) * factor / divisor);
  line_ = static_cast<std::size_t>(block.Pixel * factor / divisor);
  cut_top_ = block.dwCutTop;
  delayed_ = block.blDelayCutTop != 0 && block.dwCutTop != 0;
  const auto ring_bytes = OutputBytes(delayed_ ? cut_top_ : 0, kept_);
  if (!ring_bytes) return kAllocationFault;
  try {
    ring_.assign(*ring_bytes, 0);
  } catch (const std::bad_alloc&) {
    return kAllocationFault;
  } catch (const std::length_error&) {
    return kAllocationFault;
  }
  Reset();
  return kNoFault;
}

void CutImage::Reset() {
  line_counter_ = 0;
  ring_position_ = 0;
}

StageFault CutImage::Process(const std::uint8_t* input, std::size_t size, OutputSink& sink,
                             std::size_t& produced) {
  produced = 0;
  const std::uint64_t n = WholeLines(size, line_);
  // Lines of this block that lie at or beyond the cut: with a delay they push
  // out an older line, without one they are the ones kept.
  const std::uint64_t before_cut = line_counter_ < cut_top_ ? cut_top_ - line_counter_ : 0;
  const std::uint64_t out_lines = n > before_cut ? n - before_cut : 0;
  const auto out_size = OutputBytes(out_lines, kept_);
  if (!out_size) return kAllocationFault;
  std::uint8_t* out = sink.Reserve(*out_size);
  if (out == nullptr) return kAllocationFault;

  // Lines cut to nothing leave nothing to copy; only the count moves on.
  for (std::uint64_t i = 0; i < n && kept_ != 0; ++i) {
    const std::uint8_t* kept = input + i * line_ + left_;
    const bool past_cut = line_counter_ + i >= cut_top_;
    if (!delayed_) {
      if (past_cut) {
        std::memcpy(out, kept, kept_);
        out += kept_;
      }
      continue;
    }
    std::uint8_t* slot = ring_.data() + ring_position_ * kept_;
    if (past_cut) {
      std::memcpy(out, slot, kept_);
      out += kept_;
    }
    std::memcpy(slot, kept, kept_);
    ring_position_ = ring_position_ + 1 == cut_top_ ? 0 : ring_position_ + 1;
  }
  line_counter_ += n;
  produced = *out_size;
  return kNoFault;
}

}  // namespace pw::engine::geometry
