// The export that a log-emitter library offers.
#pragma once

#include <cstdint>

#include "platform/export.h"

namespace pw::diagconfig {

// "Emit": one log line; productFeature is "<product>.<feature>". The result is
// not used.
using EmitFunction = std::int32_t(PW_STDCALL*)(const char16_t* company, std::uint32_t level,
                                               std::uint32_t processId, std::uint32_t threadId,
                                               const char16_t* timestamp, const char16_t* productFeature,
                                               const char16_t* text);
inline constexpr const char* kEmitExport = "Emit";

}  // namespace pw::diagconfig
