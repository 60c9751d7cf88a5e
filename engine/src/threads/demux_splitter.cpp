// Divides an interleaved image block into its front and rear stripes.
#include "threads/demux_splitter.h"

#include <algorithm>

namespace pw::engine {

std::vector<StripePair> SplitBlock(const DeMuxLayout& layout, std::uint32_t per_side, std::uint32_t available,
                                   bool last_of_page) {
  std::vector<StripePair> pairs;
  // Without a stripe size the whole side is one stripe.
  const std::uint32_t stripe = layout.stripe != 0 ? layout.stripe : per_side;
  const bool shrinks = layout.duplex_format == 2 || layout.duplex_format == 3;
  std::uint64_t offset = 0;
  std::uint32_t remaining = per_side;
  while (remaining > 0) {
    std::uint32_t size = std::min(stripe, remaining);
    std::uint32_t skip = 0;
    if (shrinks && last_of_page && remaining < stripe) {
      size = remaining;
      if (layout.duplex_format == 3) skip = stripe - remaining;
    }
    if (offset + 2ull * size + skip > available) break;
    StripePair pair{static_cast<std::uint32_t>(offset), static_cast<std::uint32_t>(offset + size + skip), size};
    if (layout.exchange_sides) std::swap(pair.front, pair.rear);
    pairs.push_back(pair);
    offset += 2ull * size + skip;
    remaining -= size;
  }
  return pairs;
}

}  // namespace pw::engine
