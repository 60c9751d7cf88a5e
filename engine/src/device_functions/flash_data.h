// The flash memory transfers: its description, reading it and writing it in pieces.
#pragma once

#include <cstdint>

#include "device_functions/device_function.h"
#include "pw5150/device_functions.h"

namespace pw::engine::device_functions {

// The most bytes one flash command moves.
inline constexpr std::uint32_t kFlashPieceSize = 32768;
// What the flash size reads as in raw-data mode, where the device is not asked.
inline constexpr std::uint32_t kRawModeFlashSize = 0xAABBCC;

// Raw-data mode's answer, from the kept control block and shading reply.
void FillRawModeFlashInfo(pw5150::FlashRAMInfo& info);
// The device's flash description (0x6A) completed from its calibration format
// (0x70); in raw-data mode FillRawModeFlashInfo without the device.
bool ReadFlashInfo(IoObject& io, pw5150::FlashRAMInfo& info);
// Zeroes the buffer; raw-data mode reads raw data instead of flash.
bool ReadFlashData(const Device& device, std::uint8_t* buffer, std::uint32_t size);
bool WriteFlashData(IoObject& io, const std::uint8_t* data, std::uint32_t length, std::uint8_t type);

}  // namespace pw::engine::device_functions
