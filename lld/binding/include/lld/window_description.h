// WindowDescription: the engine's scan parameter followed by the driver's own window fields.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pw5150/scan_parameter.h"

namespace pw::lld {

// Window flags.
inline constexpr std::uint32_t kWindowTopOverscan = 0x1;
inline constexpr std::uint32_t kWindowBottomOverscan = 0x2;
inline constexpr std::uint32_t kWindowLeftOverscan = 0x4;
inline constexpr std::uint32_t kWindowWidthOverscan = 0x8;
inline constexpr std::uint32_t kWindowContinuous = 0x1000;
inline constexpr std::uint32_t kWindowLengthDetection = 0x2000;

#pragma pack(push, 1)
// Packed so there is no padding: ScanParameter fills offsets 0 to 68, the five 32-bit driver
// fields take 69 to 88, and the 36 reserved bytes bring the record to 125 bytes.
struct WindowDescription {
  pw5150::ScanParameter ScanParameter;
  std::uint32_t WindowFlags;
  std::uint32_t BytesPerLine;
  std::uint32_t TopOverscanLines;
  std::uint32_t BottomOverscanLines;
  std::uint32_t EstimateLength;  // lines of the page
  std::uint8_t reserved[36];
};
#pragma pack(pop)

// These checks fail the build when ScanParameter no longer ends at offset 69 or a field moves,
// which keeps the 125-byte layout fixed.
static_assert(sizeof(WindowDescription) == 125);
static_assert(offsetof(WindowDescription, WindowFlags) == 69);
static_assert(offsetof(WindowDescription, BytesPerLine) == 73);
static_assert(offsetof(WindowDescription, TopOverscanLines) == 77);
static_assert(offsetof(WindowDescription, BottomOverscanLines) == 81);
static_assert(offsetof(WindowDescription, EstimateLength) == 85);

}  // namespace pw::lld
