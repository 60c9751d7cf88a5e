// Raw-data transfers: the control command and its reply, shading calibration, raw image reads.
#pragma once

#include <cstdint>

#include "device_functions/device_function.h"

namespace pw::engine::device_functions {

// Keeps the 16-byte block (bytes 0..1 turned big-endian), SENDs it (0x93),
// READs the 32-byte reply (0x99) into the kept reply with its five numbers in
// host order, and copies the reply to `reply`.
bool SendControlRawDataTo(IoObject& io, const std::uint8_t* block, std::uint8_t* reply);

// One shading step from the kept control block: through SendControlRawDataTo in
// raw-data mode, else the command block and the offset block under one lock.
bool RunShadingCalibration(IoObject& io, std::uint8_t mode);

// `size` bytes of raw image data (0x9A) into `buffer`. On a unit whose INQUIRY
// byte 94 has bit 6 and when the kept command asked for sensor planes (byte 8
// = 4), the lines' planes are packed into pixel triplets in place; no more
// than `size` bytes are read or written.
bool ReadRawDataInto(IoObject& io, std::uint8_t* buffer, std::uint32_t size);

}  // namespace pw::engine::device_functions
