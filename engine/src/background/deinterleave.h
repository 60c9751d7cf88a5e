// Splitting a two-side read whose chunks alternate between the sides.
#pragma once

#include <cstdint>
#include <vector>

namespace pw::engine {

// `data` holds chunks of `chunk` bytes, front and rear by turns (a last chunk
// may be short); the result holds `side` bytes of the front, then of the rear.
std::vector<std::uint8_t> DeinterleaveSides(const std::vector<std::uint8_t>& data, std::uint64_t side,
                                            std::uint64_t chunk);

}  // namespace pw::engine
