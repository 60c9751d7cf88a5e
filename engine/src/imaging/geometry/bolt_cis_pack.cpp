// Stage 31 "Bolt Cis Pack": the three interleaved segments of a contact sensor laid side by side.
#include "bolt_cis_pack.h"

#include <algorithm>
#include <new>

#if defined(__i386__) || defined(__x86_64__)
#include <tmmintrin.h>
#endif

#include "block_lines.h"
#include "imaging/chain/processor_features.h"

namespace pw::engine::geometry {

// A resolution of 600 gives 1720 pixels per segment, and any other resolution gives 860. A line
// holds three segments, so at 600 it has 5160 pixels.
std::uint32_t BoltCisPack::SegmentPixels(std::uint32_t resolution) {
  return resolution == 600 ? 1720 : 860;
}

namespace {

#if defined(__i386__) || defined(__x86_64__)
// The shuffle path is built only for x86. On other builds Prepare leaves the chunk plans empty and
// Process always goes through the table.
#define PW_HAS_SHUFFLE_GATHER 1

// One line by the chunks' shuffles, the rest through the table.
__attribute__((target("ssse3"))) void GatherLineSsse3(const std::uint8_t* source, const std::uint32_t* table,
                                                      const CisShuffleMasks* masks, const std::uint32_t* bases,
                                                      std::size_t chunks, std::size_t bytes, std::uint8_t* out) {
  // Each 16-byte output chunk takes one of two routes. If it has no plan, it is gathered through
  // the table. Otherwise three 16-byte loads from its base are each shuffled by their mask. A mask
  // lane of -1 yields zero, so the two ORs keep exactly one source byte per output byte.
  for (std::size_t c = 0; c < chunks; ++c) {
    std::uint8_t* to = out + 16 * c;
    if (bases[c] == kNoShufflePlan) {
      for (std::size_t j = 0; j < 16; ++j) to[j] = source[table[16 * c + j]];
      continue;
    }
    const std::uint8_t* from = source + bases[c];
    const auto* m = reinterpret_cast<const __m128i*>(masks[c].value);
    const __m128i gathered = _mm_or_si128(
        _mm_or_si128(_mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(from)), _mm_loadu_si128(m)),
                     _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 16)),
                                      _mm_loadu_si128(m + 1))),
        _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 32)), _mm_loadu_si128(m + 2)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to), gathered);
  }
  // Bytes after the last whole chunk go through the table. For example, with dest_line_ 100 there
  // are 6 chunks covering 96 bytes, and 4 bytes are left.
  for (std::size_t j = 16 * chunks; j < bytes; ++j) out[j] = source[table[j]];
}
#endif

}  // namespace

StageFault BoltCisPack::Prepare(const BoltCisPackBlock& block, std::uint32_t features) {
  const std::uint64_t segment = SegmentPixels(block.dwResolution);
  const std::uint64_t pixel_size = block.dwPixelSize;
  const std::uint64_t line_pixels = 3 * segment;
  // The window is read through the table; one that reaches past the sensor
  // would read outside the table and the line.
  if (pixel_size == 0 || line_pixels * pixel_size > UINT32_MAX) return kParameterFault;
  // The window, starting at dwLeft and spanning dwPixels, must lie inside the three segments.
  if (std::uint64_t{block.dwLeft} + block.dwPixels > line_pixels) return kParameterFault;
  source_line_ = static_cast<std::size_t>(line_pixels * pixel_size);
  first_ = static_cast<std::size_t>(block.dwLeft * pixel_size);
  dest_line_ = static_cast<std::size_t>(block.dwPixels * pixel_size);
  try {
    table_.resize(source_line_);
  } catch (const std::bad_alloc&) {
    return kTableAllocationFault;
  }
  std::size_t entry = 0;
  // Output pixel k of segment s comes from source pixel 3k+s. For example, with pixel_size 3,
  // segment 1's first pixel reads source bytes 3 to 5.
  for (std::uint64_t s = 0; s < 3; ++s) {
    for (std::uint64_t k = 0; k < segment; ++k) {
      for (std::uint64_t b = 0; b < pixel_size; ++b) {
        table_[entry++] = static_cast<std::uint32_t>((3 * k + s) * pixel_size + b);
      }
    }
  }
  // Swaps whole pixels from both ends inward, stopping when they meet.
  if (block.blReverse != 0) {
    // Pixels in reverse order, the bytes of each pixel in their order.
    for (std::size_t lo = 0, hi = source_line_ - pixel_size; lo < hi; lo += pixel_size, hi -= pixel_size) {
      std::swap_ranges(table_.begin() + lo, table_.begin() + lo + pixel_size, table_.begin() + hi);
    }
  }
  // Clearing here means a later Prepare without SSSE3 keeps no stale plans. Process takes empty
  // plans to mean it should use the table.
  chunk_bases_.clear();
  chunk_masks_.clear();
#ifdef PW_HAS_SHUFFLE_GATHER
  if ((features & kFeatureSsse3) != 0) {
    try {
      chunk_bases_.resize(dest_line_ / 16, kNoShufflePlan);
      chunk_masks_.resize(dest_line_ / 16);
    } catch (const std::bad_alloc&) {
      return kTableAllocationFault;
    }
    for (std::size_t c = 0; c < chunk_bases_.size(); ++c) {
      // Starts at first_, the same offset Process applies to the table.
      const std::uint32_t* entries = table_.data() + first_ + 16 * c;
      const std::uint32_t low = *std::min_element(entries, entries + 16);
      const std::uint32_t high = *std::max_element(entries, entries + 16);
      // All sources within three loads that stay inside the line.
      if (high - low >= 48 || std::size_t{low} + 48 > source_line_) continue;
      for (int v = 0; v < 3; ++v) {
        for (int j = 0; j < 16; ++j) {
          // at / 16 picks which load holds the byte and at % 16 picks its lane. The other two
          // loads get -1 for this lane.
          const std::uint32_t at = entries[j] - low;
          chunk_masks_[c].value[v][j] =
              static_cast<std::int8_t>(at / 16 == static_cast<std::uint32_t>(v) ? at % 16 : -1);
        }
      }
      chunk_bases_[c] = low;
    }
  }
#else
  (void)features;
#endif
  return kNoFault;
}

StageFault BoltCisPack::Process(const std::uint8_t* input, std::size_t size, OutputSink& sink,
                                std::size_t& produced) const {
  produced = 0;
  // A trailing partial line is ignored, so the output is n × dest_line_ bytes.
  const std::uint64_t n = WholeLines(size, source_line_);
  const auto out_size = OutputBytes(n, dest_line_);
  if (!out_size) return kAllocationFault;
  std::uint8_t* out = sink.Reserve(*out_size);
  if (out == nullptr) return kAllocationFault;
  const std::uint32_t* table = table_.data() + first_;
  for (std::uint64_t i = 0; i < n; ++i) {
    const std::uint8_t* source = input + i * source_line_;
#ifdef PW_HAS_SHUFFLE_GATHER
    // Plans exist only if SSSE3 was reported and dest_line_ holds at least one whole chunk.
    if (!chunk_bases_.empty()) {
      GatherLineSsse3(source, table, chunk_masks_.data(), chunk_bases_.data(), chunk_bases_.size(), dest_line_, out);
      out += dest_line_;
      continue;
    }
#endif
    for (std::size_t j = 0; j < dest_line_; ++j) out[j] = source[table[j]];
    out += dest_line_;
  }
  // produced stays 0 on every fault and is set only once every line is written.
  produced = *out_size;
  return kNoFault;
}

}  // namespace pw::engine::geometry
