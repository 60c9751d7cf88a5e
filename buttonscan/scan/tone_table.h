// Tone curves: the machine-wide VRS tuning switch and the tone function it applies.
#pragma once

#include <cstdint>

namespace pw::qppw5150 {

inline constexpr std::uint32_t kToneEntries = 256;

// One output level from an input level, a brightness byte, a gamma and a contrast byte.
std::uint8_t ToneValue(std::int32_t input, std::int32_t brightness, double gamma, std::int32_t contrast);

// Bends a 256-entry table in place when the machine's switch is on
// (HKLM "SOFTWARE\Lumora\Quickpress 4.0\Global\TuneGammaForVRS", "Enabled" = DWORD 1, 64-bit view).
void ApplyVrsTuning(std::uint8_t* table, std::int32_t intensity, std::int32_t contrast);

// The built-in curve of a channel (1, 2, 3; any other value the fourth curve).
const std::uint8_t* BuiltInToneTable(std::int32_t channel);

}  // namespace pw::qppw5150
