// DeMuxSplitter: how one image block of interleaved front and rear stripes divides into the two sides.
#pragma once

#include <cstdint>
#include <vector>

namespace pw::engine {

// One stripe pair: `size` front bytes at `front`, as many rear bytes at `rear`
// (offsets into the block).
struct StripePair {
  std::uint32_t front = 0;
  std::uint32_t rear = 0;
  std::uint32_t size = 0;
};

struct DeMuxLayout {
  std::uint32_t stripe = 0;   // DeMuxBlock: bytes of one side per stripe
  int duplex_format = 0;
  bool exchange_sides = false;  // the device sends the rear stripe first
};

// The stripe pairs of a block with `per_side` bytes per side, read as
// `available` bytes. A last block of the page (format 2 and 3) ends with a
// shorter stripe; format 3 pads the short front stripe up to the full stripe
// before the rear one. Pairs that would reach past `available` are left out.
std::vector<StripePair> SplitBlock(const DeMuxLayout& layout, std::uint32_t per_side, std::uint32_t available,
                                   bool last_of_page);

}  // namespace pw::engine
