// The device's calibration format (READ(10) data type 0x60) and the shape of the calibration image it announces.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace pw::engine {

inline constexpr std::size_t kCalibrationFormatSize = 32;

namespace data_type {
inline constexpr std::uint8_t kCalibrationImage = 0x61;            // one channel
inline constexpr std::uint8_t kCalibrationImagePerChannel = 0x62;  // three channels per pixel
}  // namespace data_type

// Offsets of the fields the host reads; the rest of the 32 bytes is not read.
namespace calibration_format {
inline constexpr std::size_t kWidth = 0;          // uint16 big-endian: pixels per line
inline constexpr std::size_t kBytesPerSample = 2;
inline constexpr std::size_t kLines = 3;
inline constexpr std::size_t kState = 4;
inline constexpr std::size_t kFlags = 5;
inline constexpr std::size_t kTargets = 9;        // 3 x uint16 big-endian, channels 0, 1, 2
}  // namespace calibration_format

inline constexpr std::uint8_t kCalibrationNotNeeded = 3;
inline constexpr std::uint8_t kCalibrationStateDone = 1;
inline constexpr std::uint8_t kFlagThreePlanes = 0x01;
inline constexpr std::uint8_t kFlagPerChannelData = 0x08;

struct CalibrationFormat {
  std::uint16_t width = 0;            // W
  std::uint8_t bytes_per_sample = 0;  // B
  std::uint8_t lines = 0;             // L
  std::uint8_t state = 0;
  std::uint8_t flags = 0;
  std::array<std::uint16_t, 3> targets{};

  static CalibrationFormat Parse(const std::uint8_t* bytes);
};

// How the calibration image is laid out for one scan.
struct ShadingLayout {
  bool per_channel = false;
  std::uint32_t width = 0;         // W
  std::uint32_t bytes_per_sample = 0;
  std::uint32_t samples = 0;       // N per line: 3 x W with per-channel data, else W
  std::uint32_t column_lines = 0;  // Lc: L / 3 with per-channel data, else L
  std::uint32_t image_bytes = 0;   // B x W x L, as the device sends it

  // False when the format describes an image the gains cannot be computed
  // from (no pixels, no lines, or samples of neither one nor two bytes).
  static bool Make(const CalibrationFormat& format, bool per_channel, ShadingLayout* out);
};

}  // namespace pw::engine
