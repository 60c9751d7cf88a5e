// The endorser page settings (tag 0x400C): kept as last sent for SetImprinterParameter and the I/O thread.
//
// Process-wide and unguarded: callers send them outside a scan only.
#pragma once

#include <cstdint>
#include <span>

namespace pw::engine::tagged_data {

// Their length travels as a 16-bit value, so no longer settings are kept.
inline constexpr std::uint32_t kMaxEndorserPageSettings = 0xFFFF;

// Replaces the kept settings; false (nothing changed) when longer than the maximum.
bool KeepEndorserPageSettings(std::span<const std::uint8_t> settings);
// Empty when none were sent since the last release.
std::span<const std::uint8_t> EndorserPageSettings();
std::uint16_t EndorserPageSettingsLength();
// TerminateDriver's step.
void ReleaseEndorserPageSettings();

}  // namespace pw::engine::tagged_data
