// The translation of engine status bytes and error numbers into the driver's codes and texts.
#pragma once

#include <cstdint>

namespace pw::lld {

// Engine status byte to engine error number (2999 for a byte the table lacks).
std::int32_t MapStatusByte(std::uint8_t status);
// Engine error number to the driver's code (1 for a number the table lacks).
std::uint32_t MapEngineError(std::int32_t engine_error);
// The text of a driver code as device calls report it ("Unknown Error" when unknown).
const char* GetErrorText(std::uint32_t code);

}  // namespace pw::lld
