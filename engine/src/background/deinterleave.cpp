// Two-side reads split into the front side followed by the rear side.
#include "background/deinterleave.h"

#include <algorithm>
#include <cstring>

namespace pw::engine {

// Each side gets `side` bytes, zero-filled where the input runs short, so the result is always 2 x
// side bytes.
std::vector<std::uint8_t> DeinterleaveSides(const std::vector<std::uint8_t>& data, std::uint64_t side,
                                            std::uint64_t chunk) {
  std::vector<std::uint8_t> out(static_cast<std::size_t>(2 * side), 0);
  // A zero chunk would never advance `at`, so the zero-filled result is returned at once.
  if (chunk == 0) return out;
  std::uint64_t at = 0;
  std::uint64_t filled[2] = {0, 0};
  // The sides keep alternating even when one is full, since n is zero for it. For example, with
  // side 4 and chunk 3 over 8 bytes, bytes 0-2 go to the front, 3-5 to the rear, 6 to the front
  // and 7 to the rear.
  for (int s = 0; at < data.size() && (filled[0] < side || filled[1] < side); s ^= 1) {
    const std::uint64_t n = std::min({chunk, static_cast<std::uint64_t>(data.size()) - at, side - filled[s]});
    std::memcpy(out.data() + s * side + filled[s], data.data() + at, static_cast<std::size_t>(n));
    filled[s] += n;
    at += n;
  }
  return out;
}

}  // namespace pw::engine
