// GeneralOperation as callers bind it: operations, data types and the tags the drivers read.
//
// The data type fixes the size of one element and its byte order on the
// device; the caller's buffer holds count elements in host order. A read
// answers 1 even when the device had no answer: the bytes it concerns stay 0.
#pragma once

#include <cstdint>

#include "pw5150/calling_convention.h"

namespace pw5150 {

inline constexpr std::uint8_t kGeneralRead = 1;
inline constexpr std::uint8_t kGeneralSend = 2;

// Element sizes by data type: 2, 6, 9, 10 one byte; 3, 7, 11 two; 4, 8, 12, 14
// four; 5, 13 (two 32-bit halves) and 15 (one 64-bit value) eight; any other 0.
inline constexpr std::uint32_t kDataTypeByte = 6;
inline constexpr std::uint32_t kDataTypeWord = 7;
inline constexpr std::uint32_t kDataTypeDword = 8;

inline constexpr std::uint16_t kTagAdfHardMaxLength = 11;  // uint32, 1/300 inch
inline constexpr std::uint16_t kTagAdfAlignment = 21;      // one byte, 0..3

}  // namespace pw5150

PW5150_API int PW5150_CALL GeneralOperation(std::uint8_t operation, std::uint16_t tag, std::uint32_t data_type,
                                            std::uint16_t count, void* data);

namespace pw5150 {

using GeneralOperationFn = decltype(&::GeneralOperation);

}  // namespace pw5150
