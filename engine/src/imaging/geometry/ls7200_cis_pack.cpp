// Stage 32 "LS7200 RGB Cis Pack": the four interleaved sections of a contact sensor reordered and cut.
#include "ls7200_cis_pack.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "block_lines.h"

namespace pw::engine::geometry {

// The table holds 32-bit byte offsets into a source line of four sections, so a whole source line
// has to fit in 32 bits.
StageFault Ls7200CisPack::Prepare(const Ls7200CisPackBlock& block) {
  const std::uint64_t section = block.dwPixelsPerSection;
  const std::uint64_t pixel_size = block.dwBytesPerPixel;
  if (4 * section * pixel_size > UINT32_MAX) return kParameterFault;
  std::uint64_t first[4];
  std::uint64_t count[4];
  for (int s = 0; s < 4; ++s) {
    // With cutting turned off, each section keeps all of its pixels. The cut widths are then
    // ignored.
    if (block.blNotCutUnUsedPixels != 0) {
      first[s] = 0;
      count[s] = section;
      continue;
    }
    const std::uint64_t left = block.bCutSection[s][0];
    const std::uint64_t right = block.bCutSection[s][1];
    // The two cuts may together equal the section width. The section then keeps no pixels and adds
    // nothing to the table.
    if (left + right > section) return kParameterFault;
    first[s] = left;
    count[s] = section - left - right;
  }
  for (int j = 0; j < 4; ++j) {
    // Section numbers are only checked when reordering is on; otherwise output section j is simply
    // source section j.
    if (block.blNotReorderSection == 0 && block.bSectionOrder[j] > 3) return kParameterFault;
  }
  source_line_ = static_cast<std::size_t>(4 * section * pixel_size);
  // The start of the output window, counted in table entries: dwLeft pixels of dwBytesPerPixel
  // bytes each.
  first_ = static_cast<std::size_t>(std::uint64_t{block.dwLeft} * pixel_size);
  const auto dest_line = OutputBytes(block.dwPixels, pixel_size);
  if (!dest_line) return kParameterFault;
  dest_line_ = *dest_line;

  try {
    table_.clear();
    // Even with repeated section numbers, the table has at most four sections × section ×
    // pixel_size entries, which is source_line_. The push_back calls below therefore stay within
    // this capacity and cannot reallocate.
    table_.reserve(source_line_);
  } catch (const std::bad_alloc&) {
    return kTableAllocationFault;
  }
  // Output section j shows source section t; a source plane holds the four
  // sections pixel by pixel, one plane per byte of a pixel.
  for (int j = 0; j < 4; ++j) {
    const std::uint64_t t = block.blNotReorderSection != 0 ? j : block.bSectionOrder[j];
    for (std::uint64_t e = first[t]; e < first[t] + count[t]; ++e) {
      for (std::uint64_t b = 0; b < pixel_size; ++b) {
        // Byte b of pixel e of section t sits in plane b, at 4e + t. For example, with section 100
        // and pixel_size 3, section 0 pixel 5 byte 2 is at 0 + 20 + 800 = 820. The largest index
        // is source_line_ − 1.
        table_.push_back(static_cast<std::uint32_t>(t + 4 * e + b * 4 * section));
      }
    }
  }
  // Reverses the order of whole pixels while keeping each pixel's bytes in order. A zero pixel
  // size is skipped, because z = 0 would never end the loop.
  if (block.blReverse != 0 && pixel_size != 0) {
    const std::size_t z = static_cast<std::size_t>(pixel_size);
    // Swaps the first and last remaining pixels until fewer than two are left between lo and hi.
    // With 5 pixels this swaps 0↔4 and 1↔3, and pixel 2 stays.
    for (std::size_t lo = 0, hi = table_.size(); hi >= lo + 2 * z; lo += z, hi -= z) {
      std::swap_ranges(table_.begin() + lo, table_.begin() + lo + z, table_.begin() + hi - z);
    }
  }
  return kNoFault;
}

StageFault Ls7200CisPack::Process(const std::uint8_t* input, std::size_t size, OutputSink& sink,
                                  std::size_t& produced) const {
  produced = 0;
  const std::uint64_t n = WholeLines(size, source_line_);
  const auto out_size = OutputBytes(n, dest_line_);
  if (!out_size) return kAllocationFault;
  std::uint8_t* out = sink.Reserve(*out_size);
  if (out == nullptr) return kAllocationFault;
  // The window may reach past the kept pixels; what lies beyond them is white.
  const std::size_t filled = table_.size() > first_ ? std::min(table_.size() - first_, dest_line_) : 0;
  // When nothing is filled, the pointer is never read. It is kept at data() so it never points
  // past the table.
  const std::uint32_t* table = table_.data() + (filled != 0 ? first_ : 0);
  for (std::uint64_t i = 0; i < n; ++i) {
    const std::uint8_t* source = input + i * source_line_;
    for (std::size_t j = 0; j < filled; ++j) out[j] = source[table[j]];
    std::memset(out + filled, 0xFF, dest_line_ - filled);
    out += dest_line_;
  }
  // produced stays 0 on every failure path.
  produced = *out_size;
  return kNoFault;
}

}  // namespace pw::engine::geometry
