// Stage 31 "Bolt Cis Pack": the three interleaved segments of a contact sensor laid side by side.
#include "bolt_cis_pack.h"

#include <algorithm>
#include <new>

#include "block_lines.h"

namespace pw::engine::geometry {

std::uint32_t BoltCisPack::SegmentPixels(std::uint32_t resolution) {
  return resolution == 600 ? 1720 : 860;
}

StageFault BoltCisPack::Prepare(const BoltCisPackBlock& block) {
  const std::uint64_t segment = SegmentPixels(block.dwResolution);
  const std::uint64_t pixel_size = block.dwPixelSize;
  const std::uint64_t line_pixels = 3 * segment;
  // The window is read through the table; one that reaches past the sensor
  // would read outside the table and the line.
  if (pixel_size == 0 || line_pixels * pixel_size > UINT32_MAX) return kParameterFault;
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
  for (std::uint64_t s = 0; s < 3; ++s) {
    for (std::uint64_t k = 0; k < segment; ++k) {
      for (std::uint64_t b = 0; b < pixel_size; ++b) {
        table_[entry++] = static_cast<std::uint32_t>((3 * k + s) * pixel_size + b);
      }
    }
  }
  if (block.blReverse != 0) {
    // Pixels in reverse order, the bytes of each pixel in their order.
    for (std::size_t lo = 0, hi = source_line_ - pixel_size; lo < hi; lo += pixel_size, hi -= pixel_size) {
      std::swap_ranges(table_.begin() + lo, table_.begin() + lo + pixel_size, table_.begin() + hi);
    }
  }
  return kNoFault;
}

StageFault BoltCisPack::Process(const std::uint8_t* input, std::size_t size, OutputSink& sink,
                                std::size_t& produced) const {
  produced = 0;
  const std::uint64_t n = WholeLines(size, source_line_);
  const auto out_size = OutputBytes(n, dest_line_);
  if (!out_size) return kAllocationFault;
  std::uint8_t* out = sink.Reserve(*out_size);
  if (out == nullptr) return kAllocationFault;
  const std::uint32_t* table = table_.data() + first_;
  for (std::uint64_t i = 0; i < n; ++i) {
    const std::uint8_t* source = input + i * source_line_;
    for (std::size_t j = 0; j < dest_line_; ++j) out[j] = source[table[j]];
    out += dest_line_;
  }
  produced = *out_size;
  return kNoFault;
}

}  // namespace pw::engine::geometry
