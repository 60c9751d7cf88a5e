// The status pair GetBackgroundRaster reports when no background came in time.
#pragma once

#include <cstdint>

namespace pw::engine {

// What GetBackgroundRaster reports when the I/O thread gave no background in time.
inline constexpr std::uint32_t kStatusBackgroundTimeout = 173;
inline constexpr std::uint32_t kErrorBackgroundTimeout = 173;

}  // namespace pw::engine
