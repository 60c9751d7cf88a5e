// ScanParameter inside the engine: the public record and the long counts its 16-bit halves make.
#pragma once

#include <cstdint>

#include "pw5150/scan_parameter.h"

namespace pw::engine {

using pw5150::BatchScanParameter;
using pw5150::ScanParameter;

// The 32-bit line count and length that the two 16-bit halves make.
inline std::uint32_t LongLineNum(const ScanParameter& p) {
  return (static_cast<std::uint32_t>(p.HiWordLineNum) << 16) | p.LineNum;
}
inline std::uint32_t LongLength(const ScanParameter& p) {
  return (static_cast<std::uint32_t>(p.HiWordLength) << 16) | p.Length;
}
// The feeder methods: front, both sides, rear.
inline constexpr bool IsFeederMethod(std::uint8_t method) {
  return method == pw5150::kScanMethodFeederFront || method == pw5150::kScanMethodFeederDuplex ||
         method == pw5150::kScanMethodFeederRear;
}
// Both sides of the sheet: the feeder's duplex method or the device's duplex method 13.
inline constexpr bool IsDuplexMethod(std::uint8_t method) {
  return method == pw5150::kScanMethodFeederDuplex || method == 13;
}
inline constexpr bool IsJpegMode(std::uint8_t mode) {
  return mode >= pw5150::kScanModeFirstJpeg && mode <= pw5150::kScanModeLastJpeg;
}

// Both line-count halves 0xFFFF: the page length is not known.
inline bool IsLengthUnknown(const ScanParameter& p) {
  return p.LineNum == pw5150::kUnknownLineWord && p.HiWordLineNum == pw5150::kUnknownLineWord;
}

}  // namespace pw::engine
