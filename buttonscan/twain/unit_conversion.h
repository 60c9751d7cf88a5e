// Capability values between the source's units and inches (lengths) or dots per inch (resolutions).
#pragma once

#include <cstdint>

#include "twain_fix32.h"

namespace pw::qppw5150 {

// Divides by the units per inch (lengths read from the source, resolutions sent to it).
TwainFix32 ConvertDown(TwainFix32 value, std::uint16_t units);
// Multiplies by the units per inch (lengths sent, resolutions read).
TwainFix32 ConvertUp(TwainFix32 value, std::uint16_t units);

bool IsLengthCapability(std::uint16_t cap);
bool IsResolutionCapability(std::uint16_t cap);

// What a read does to a TWTY_FIX32 value of `cap`, and what a set does.
TwainFix32 ConvertRead(std::uint16_t cap, TwainFix32 value, std::uint16_t units);
TwainFix32 ConvertSet(std::uint16_t cap, TwainFix32 value, std::uint16_t units);

}  // namespace pw::qppw5150
