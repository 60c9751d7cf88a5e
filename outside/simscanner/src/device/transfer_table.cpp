// The table of data types: type, direction, qualifier, length bounds.
#include "device/transfer_table.h"



namespace pw::simscanner {

namespace {

constexpr std::uint32_t kBig = 0xFFFFFF;  // the largest 24-bit transfer length
constexpr std::uint16_t Q = kDefaultQualifier;
constexpr std::uint16_t A = kAnyQualifier;
constexpr Direction R = Direction::Read;
constexpr Direction S = Direction::Send;

constexpr TransferRule kRules[] = {
    // Image and scan-time data.
    {0x00, R, Q, 1, kBig},     // image data
    {0x9A, R, Q, 1, kBig},     // raw image data
    {0x42, R, Q, 4, 4},        // status word during a scan
    {0x9B, R, Q, 1, kBig},     // background raster
    {0x9C, R, Q, 1, 65536},    // ultrasonic raw data
    {0xAD, R, 4, 2, 2},        // skew angle of the last sheet
    {0x97, S, A, 1, 1},        // strip colour
    {0x95, S, A, 2, 4},        // scan-length tuning, portions 0 and 3
    {0x96, S, A, 2, 4},        // portions 1 and 2
    {0x8B, R, Q, 128, 128},    // JPEG tables
    {0x8B, S, 0x0D0A, 128, 128},
    {0x8C, S, 0, 4, 4 + 8 * 127},  // concern areas
    {0xC3, S, 0, 12, 12},      // convolution filter
    // Calibration and shading.
    {0x60, R, Q, 32, 32},      // calibration format
    {0x60, S, 0, 4, 4},        // start the device calibration
    {0x61, R, Q, 1, kBig},     // calibration image, one channel
    {0x62, R, Q, 1, kBig},     // calibration image, per channel
    {0x6D, R, Q, 4, 4},        // calibration step status
    {0xAD, R, Q, 64, 64},      // calibration-data presence
    {0x81, S, A, 256, 256},    // gamma table; qualifier = channel 0..2
    {0x82, S, A, 2, kBig},     // shading plane; qualifier = plane 0..2
    {0x83, S, 0, 18, 18},      // colour matrix
    {0x88, S, 0, 8, 8},        // shading offset
    {0x93, S, 0, 16, 16},      // raw-data control block
    {0x99, R, Q, 32, 32},      // raw-data control answer
    // NVRAM.
    {0x69, R, Q, 128, 128},
    {0x69, R, 240, 160, 160},
    {0x85, S, 0, 128, 128},
    {0x85, S, 2, 128, 128},
    {0x85, S, 17, 128, 128},
    {0x85, S, 18, 128, 128},
    {0x85, S, 19, 128, 128},
    {0x85, S, 20, 128, 128},
    {0x85, S, 240, 160, 160},
    // Device state.
    {0x64, R, Q, 8, 8},        // accessory status
    {0xA0, R, Q, 1, 1},        // lamp status
    {0xA0, S, 0, 1, 1},        // lamp command
    {0xA1, R, Q, 16, 16},      // LED number
    {0xA4, S, 0, 8, 8},
    {0xA2, S, 0, 2, 2},        // power-saving time
    {0xA9, S, 0, 2, 2},        // power-off time
    {0xA8, S, 0, 9, 9},        // date and time
    {0xA3, S, 0, 8, 8},        // erase infrared base value
    // Flash.
    {0x6A, R, Q, 40, 40},
    {0x70, R, Q, 32, 32},
    {0x6B, R, Q, 1, 32768},
    {0x86, S, A, 1, 32768},
    // Profiles, network, scan-to, learning.
    {0xA6, R, 0, 12, 12},
    {0xA6, R, 1, 1, 4096},
    {0xA6, S, 1, 1, 4096},
    {0xA6, S, 2, 8, 8},
    {0xA7, R, A, 1, 4096},
    {0xA7, S, A, 1, 4096},
    {0xA8, R, 0, 36, 36},
    {0xA9, R, 0, 1, 65536},
    {0xAA, R, 0, 1, 4096},
    {0xAA, S, 0, 1, 4096},
    // Multifeed and small values.
    {0x8D, R, A, 1, 4096},
    {0x8D, S, A, 1, 4096},
    {0xA5, S, 0, 8, 8},
    {0xAB, S, 1, 8, 8},
    {0xAC, R, Q, 1, 1},
    {0xAC, S, 0, 1, 1},
    {0xB3, R, A, 32, 32},      // button slots; qualifier = slot
    {0xB3, S, A, 32, 32},
    {0xD2, R, A, 0, 65536},    // tagged values; qualifier = tag
    {0xD2, S, A, 0, 65536},
};

}  // namespace

RuleMatch CheckTransfer(std::uint8_t type, Direction direction, std::uint16_t qualifier, std::uint32_t length) {
  bool type_known = false;
  bool qualifier_known = false;
  for (const TransferRule& rule : kRules) {
    if (rule.type != type || rule.direction != direction) continue;
    type_known = true;
    if (rule.qualifier != kAnyQualifier && rule.qualifier != qualifier) continue;
    qualifier_known = true;
    if (length >= rule.min_length && length <= rule.max_length) return RuleMatch::Ok;
  }
  if (!type_known) return RuleMatch::UnknownType;
  return qualifier_known ? RuleMatch::BadLength : RuleMatch::BadQualifier;
}

}  // namespace pw::simscanner
