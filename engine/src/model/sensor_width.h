// The width of the three-segment contact sensor, in 1/300 inch and in device pixels.
#pragma once

#include <cstdint>

namespace pw::engine {

inline constexpr std::uint32_t kSensorWidth = 2580;  // 1/300 inch

// Pixels of a whole sensor line: 300 dpi gives 2580, any other device
// resolution (600 dpi) 5160.
inline constexpr std::uint32_t SensorPixels(std::uint32_t xres) { return xres == 300 ? 2580 : 5160; }

}  // namespace pw::engine
