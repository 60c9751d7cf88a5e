// The names under which each control code logs.
#pragma once

#include <cstdint>

namespace pw::hal {

// "KELHAL_CC_..." for codes 0 to 36, else null.
const char* ControlCodeName(std::uint32_t cc);

}  // namespace pw::hal
