// WindowDescription: the engine's scan window followed by what the driver keeps with it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pw5150/scan_parameter.h"

namespace pw::lld {

#pragma pack(push, 1)
struct WindowDescription {
  // Lengths in 1/1000 inch while a conversion runs, in 1/300 inch once it ends.
  pw5150::ScanParameter ScanParameter;
  std::uint32_t WindowFlags;
  std::uint32_t BytesPerLine;
  std::uint32_t TopOverscanLines;
  std::uint32_t BottomOverscanLines;
  std::uint32_t EstimateLength;  // lines of the page
  std::uint8_t reserved[36];
};
#pragma pack(pop)

static_assert(sizeof(WindowDescription) == 125);
static_assert(offsetof(WindowDescription, WindowFlags) == 69);
static_assert(offsetof(WindowDescription, BytesPerLine) == 73);
static_assert(offsetof(WindowDescription, TopOverscanLines) == 77);
static_assert(offsetof(WindowDescription, BottomOverscanLines) == 81);
static_assert(offsetof(WindowDescription, EstimateLength) == 85);
static_assert(offsetof(WindowDescription, reserved) == 89);

// WindowFlags bits.
inline constexpr std::uint32_t kWindowTopOverscan = 0x0001;
inline constexpr std::uint32_t kWindowBottomOverscan = 0x0002;
inline constexpr std::uint32_t kWindowLeftOverscan = 0x0004;
inline constexpr std::uint32_t kWindowWidthOverscan = 0x0008;
inline constexpr std::uint32_t kWindowOverscanBits = 0x000F;
inline constexpr std::uint32_t kWindowContinuous = 0x1000;
inline constexpr std::uint32_t kWindowLengthDetection = 0x2000;

}  // namespace pw::lld
