// The INQUIRY data of the simulated PW5150 (160 bytes; shorter reads get its start).
#pragma once

#include <array>
#include <cstdint>

namespace pw::simscanner {

inline constexpr std::size_t kInquirySize = 160;

// Geometry the device announces, in 1/300 inch.
inline constexpr std::uint16_t kScanAreaWidth = 2580;     // 8.6 inches: the glass, and what the sensor sees
// The feeder's guides open to 8.55 inches, the width the drivers centre paper in;
// a window may still span the sensor's whole 8.6 inches.
inline constexpr std::uint16_t kAdfMaxWidth = 2565;
inline constexpr std::uint16_t kFlatbedLength = 3508;     // A4 length on the glass
inline constexpr std::uint16_t kAdfMaxLength = 4200;      // 14 inches (legal)
inline constexpr std::uint32_t kAdfHardMaxLength = 6000;  // 20 inches
inline constexpr std::uint8_t kButtonCount = 2;

std::array<std::uint8_t, kInquirySize> BuildInquiry();

}  // namespace pw::simscanner
