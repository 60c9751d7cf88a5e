// Stage 23 "Line Difference": red, green and blue rows of a sensor brought onto one document line.
#include "line_difference.h"

#include <algorithm>
#include <new>
#include <stdexcept>

#include "block_lines.h"
#include "imaging/chain/processor_features.h"
#include "imaging/pixel/triplet_shuffles.h"

namespace pw::engine::geometry {

namespace {

// The ring lines of the three channels are fixed at compile time for the
// layouts sensors have (one channel read as it comes), so that the loop has no
// test per sample.
#ifdef PW_HAS_TRIPLET_SHUFFLES
// Sixteen pixels a round: the triplets as planes, each ringed plane exchanged
// with its ring line, the planes back as triplets. Answers how many pixels it did.
template <bool kRed, bool kGreen, bool kBlue>
__attribute__((target("ssse3"))) std::size_t ExchangeLineSsse3(const std::uint8_t* source,
                                                              std::uint8_t* const (&slots)[3], std::uint8_t* out,
                                                              std::size_t pixels) {
  constexpr bool kRinged[3] = {kRed, kGreen, kBlue};
  std::size_t p = 0;
  for (; p + 16 <= pixels; p += 16) {
    __m128i planes[3];
    PlanesFromTriplets(source + 3 * p, planes);
    for (int c = 0; c < 3; ++c) {
      if (!kRinged[c]) continue;
      auto* ring = reinterpret_cast<__m128i*>(slots[c] + p);
      const __m128i oldest = _mm_loadu_si128(ring);
      _mm_storeu_si128(ring, planes[c]);
      planes[c] = oldest;
    }
    TripletsFromPlanes(planes, out + 3 * p);
  }
  return p;
}
#endif

template <bool kRed, bool kGreen, bool kBlue>
void ExchangeLine(const std::uint8_t* __restrict source, std::uint8_t* const (&slots)[3],
                  std::uint8_t* __restrict out, std::size_t pixels, bool ssse3) {
  std::uint8_t* __restrict red = slots[0];
  std::uint8_t* __restrict green = slots[1];
  std::uint8_t* __restrict blue = slots[2];
  std::size_t p = 0;
#ifdef PW_HAS_TRIPLET_SHUFFLES
  if (ssse3) p = ExchangeLineSsse3<kRed, kGreen, kBlue>(source, slots, out, pixels);
#else
  (void)ssse3;
#endif
  for (; p < pixels; ++p) {
    const std::uint8_t r = source[3 * p], g = source[3 * p + 1], b = source[3 * p + 2];
    if constexpr (kRed) {
      out[3 * p] = red[p];
      red[p] = r;
    } else {
      out[3 * p] = r;
    }
    if constexpr (kGreen) {
      out[3 * p + 1] = green[p];
      green[p] = g;
    } else {
      out[3 * p + 1] = g;
    }
    if constexpr (kBlue) {
      out[3 * p + 2] = blue[p];
      blue[p] = b;
    } else {
      out[3 * p + 2] = b;
    }
  }
}

void ExchangeLineAny(const std::uint8_t* source, std::uint8_t* const (&slots)[3], std::uint8_t* out,
                     std::size_t pixels) {
  for (std::size_t p = 0; p < pixels; ++p) {
    for (int c = 0; c < 3; ++c) {
      const std::uint8_t sample = source[3 * p + c];
      if (slots[c] == nullptr) {
        out[3 * p + c] = sample;
      } else {
        out[3 * p + c] = slots[c][p];
        slots[c][p] = sample;
      }
    }
  }
}

}  // namespace

StageFault LineDifference::Prepare(const LineDifferenceBlock& block, std::uint32_t features) {
  pixels_ = block.Pixel;
  ssse3_ = (features & kFeatureSsse3) != 0;
  if (!OutputBytes(3, pixels_)) return kParameterFault;
  const std::uint64_t most = *std::max_element(block.dwSkipLines, block.dwSkipLines + 3);
  try {
    for (int c = 0; c < 3; ++c) {
      skips_[c] = block.dwSkipLines[c];
      const auto bytes = OutputBytes(most - skips_[c], pixels_);
      if (!bytes) return kAllocationFault;
      ring_lines_[c] = static_cast<std::size_t>(most - skips_[c]);
      rings_[c].assign(*bytes, 0);
    }
  } catch (const std::bad_alloc&) {
    return kAllocationFault;
  } catch (const std::length_error&) {
    return kAllocationFault;
  }
  Reset();
  return kNoFault;
}

void LineDifference::Reset() {
  for (int c = 0; c < 3; ++c) {
    counters_[c] = skips_[c];
    ring_position_[c] = 0;
  }
  // Without any skip there is nothing to wait for: the page's first line is
  // already aligned and must come out, not be spent on starting.
  started_ = skips_[0] == 0 && skips_[1] == 0 && skips_[2] == 0;
}

StageFault LineDifference::Process(const std::uint8_t* input, std::size_t size, OutputSink& sink,
                                   std::size_t& produced) {
  produced = 0;
  const std::size_t line = 3 * pixels_;
  const std::uint64_t n = WholeLines(size, line);
  // Before the start, every channel counts down in step; the line on which
  // the last counter reaches 0 is the last one without output.
  const std::uint64_t waiting = started_ ? 0 : *std::max_element(counters_, counters_ + 3);
  const std::uint64_t out_lines = n > waiting ? n - waiting : 0;
  const auto out_size = OutputBytes(out_lines, line);
  if (!out_size) return kAllocationFault;
  std::uint8_t* out = sink.Reserve(*out_size);
  if (out == nullptr) return kAllocationFault;

  for (std::uint64_t i = 0; i < n; ++i) {
    const std::uint8_t* source = input + i * line;
    if (!started_) {
      for (int c = 0; c < 3; ++c) {
        if (counters_[c] != 0) {
          --counters_[c];
          continue;
        }
        if (ring_lines_[c] == 0) continue;
        std::uint8_t* slot = rings_[c].data() + ring_position_[c] * pixels_;
        for (std::size_t p = 0; p < pixels_; ++p) slot[p] = source[3 * p + c];
        ring_position_[c] = ring_position_[c] + 1 == ring_lines_[c] ? 0 : ring_position_[c] + 1;
      }
      started_ = counters_[0] == 0 && counters_[1] == 0 && counters_[2] == 0;
      continue;
    }
    // One pass over the line, all three channels of a pixel together: the
    // oldest line of a channel's ring goes out and the new samples take its
    // place; a channel without a ring passes its samples through.
    std::uint8_t* slots[3];
    for (int c = 0; c < 3; ++c) {
      slots[c] = ring_lines_[c] == 0 ? nullptr : rings_[c].data() + ring_position_[c] * pixels_;
    }
    if (slots[0] != nullptr && slots[1] != nullptr && slots[2] == nullptr) {
      ExchangeLine<true, true, false>(source, slots, out, pixels_, ssse3_);
    } else if (slots[0] == nullptr && slots[1] != nullptr && slots[2] != nullptr) {
      ExchangeLine<false, true, true>(source, slots, out, pixels_, ssse3_);
    } else {
      ExchangeLineAny(source, slots, out, pixels_);
    }
    for (int c = 0; c < 3; ++c) {
      if (ring_lines_[c] != 0) ring_position_[c] = ring_position_[c] + 1 == ring_lines_[c] ? 0 : ring_position_[c] + 1;
    }
    out += line;
  }
  produced = *out_size;
  return kNoFault;
}

}  // namespace pw::engine::geometry
