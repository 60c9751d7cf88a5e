// GetBackgroundRaster, for the engine's own callers and tests.
#pragma once

#include <cstdint>

#include "platform/export.h"

extern "C" int PW_STDCALL GetBackgroundRaster(std::uint8_t* buffer, std::uint32_t size);

namespace pw::engine {

// What GetBackgroundRaster reports when the I/O thread gave no background in time.
inline constexpr std::uint32_t kStatusBackgroundTimeout = 173;
inline constexpr std::uint32_t kErrorBackgroundTimeout = 173;

}  // namespace pw::engine
