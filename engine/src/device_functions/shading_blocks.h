// The two blocks of a shading calibration step, built from the kept raw-data control block.
#pragma once

#include <array>
#include <cstdint>

#include "device_functions/raw_data_state.h"
#include "pw5150/device_functions.h"

namespace pw::engine::device_functions {

inline constexpr std::size_t kShadingOffsetSize = 8;
using ShadingOffsetBlock = std::array<std::uint8_t, kShadingOffsetSize>;

// Data type 0x93: bytes 0..1 the control word in host order (the sender turns
// them big-endian), 2..7 from the control block, 8 its byte 16, 9 the mode,
// 10 = 1, 11 its byte 17 when that is 0, 1 or 5 (else 1), 12..15 zero.
RawDataCommand BuildShadingCommand(const pw5150::RawDataControl& control, std::uint8_t mode);

// Data type 0x88: the offset as a 24-bit big-endian magnitude in bytes 2..4,
// bit 7 of byte 2 set for a negative offset; the other bytes zero.
ShadingOffsetBlock BuildShadingOffset(std::int32_t offset);

}  // namespace pw::engine::device_functions
