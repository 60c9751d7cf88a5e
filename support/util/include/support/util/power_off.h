// The machine-wide switch that disables the scanner's power-off time-out.
#pragma once

namespace pw::support {

// HKEY_LOCAL_MACHINE "software\lumora" (64-bit view) value DisablePowerOff, a
// DWORD: true when it is non-zero; false when the key or value is missing or the
// value is not a DWORD.
bool IsPowerOffDisabled();

}  // namespace pw::support
