// MapEngineError: engine error numbers and page status codes to ISIS codes.
#pragma once

#include <cstdint>

namespace pw::isis {

// The ISIS code of an engine status or error number (or page status code).
std::int32_t IsisCodeOf(std::int32_t number);

// n 0: the engine's error number (GetScannerStatusEx, from 0) is mapped.
// PageCounter := 0. Answers the code; callers answer (code << 16) | source id.
std::int32_t MapEngineError(std::int32_t n);

// (code << 16) | the current host's source id.
std::int32_t HostError(std::int32_t code);

}  // namespace pw::isis
