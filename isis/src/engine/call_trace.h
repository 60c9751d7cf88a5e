// The trace lines every engine wrapper writes around its call.
#pragma once

#include <cstdint>

#include "settings/trace_file.h"

namespace pw::isis::eng {

inline constexpr const char* kFieldLabel = "      ";      // ability, NVM and pass-through fields; timing lines
inline constexpr const char* kParameterLabel = "       ";  // scan-parameter fields
inline constexpr const char* kGammaLabel = "   ";          // gamma and alternative parameter fields

inline void TraceIn(const char* name, std::int32_t value = -1) { TraceNumber(1, "In ", 1, name, value); }
inline void TraceOut(const char* name, std::int32_t result, std::int32_t value = -1) {
  TraceNumber(1, "Out", result, name, value);
}
inline void TraceTiming(const char* name) { TraceClock(3, kFieldLabel, name); }

}  // namespace pw::isis::eng
