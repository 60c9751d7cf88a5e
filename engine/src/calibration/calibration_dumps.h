// The calibration dump files beside the debug log: the image as read and the gains as sent.
//
// Best effort: a file that cannot be written, or no memory for a copy, skips
// that file and never fails the calibration.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "calibration/calibration_format.h"

namespace pw::engine {

// Header of the .Raw dumps that viewers read, little-endian fields.
#pragma pack(push, 1)
struct CaliDumpHeader {
  char magic[4];                  // "CALI"
  std::uint16_t channels;
  std::uint16_t bits_per_sample;
  std::uint16_t lines;
  std::uint16_t width;
  std::uint16_t samples_per_line_low;
  std::uint16_t bytes_per_channel_line;
  std::uint32_t data_bytes;
  std::uint32_t flags;
  std::uint8_t zero1[9];
  std::uint16_t samples_per_line_high;
  std::uint8_t zero2[9];
};
#pragma pack(pop)
static_assert(sizeof(CaliDumpHeader) == 44);
static_assert(offsetof(CaliDumpHeader, channels) == 4);
static_assert(offsetof(CaliDumpHeader, data_bytes) == 16);
static_assert(offsetof(CaliDumpHeader, flags) == 20);
static_assert(offsetof(CaliDumpHeader, samples_per_line_high) == 33);
static_assert(offsetof(CaliDumpHeader, zero2) == 35);

// "CaliRaw.txt", "Cali.Raw" and "CaliH.Raw" (one-channel data as a three-channel image).
void DumpCalibrationImage(const CalibrationFormat& format, const ShadingLayout& layout, const std::uint8_t* image);

// "CaliR.Raw", "CaliG.Raw", "CaliB.Raw" and "CaliF.Raw" after three plane sends;
// "CaliR.Raw" and "CaliF.Raw" (the plane three times) after one. `table` is the
// gain table as sent, little-endian.
void DumpShadingGains(const ShadingLayout& layout, const std::vector<std::uint8_t>& table, bool three_planes);

}  // namespace pw::engine
