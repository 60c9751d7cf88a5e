// The colour transfer type: how the device delivers colour, chosen per resolution by a registry value.
//
// One value for the whole engine: the derivation of a colour job stores it and
// the plans of every later job read it, also jobs that are not colour.
#pragma once

#include <cstdint>

namespace pw::engine {

// DWORD under HKLM "Software\TavroData\TWAIN" (the key of the transfer size):
// byte 0 the type at 300 dpi, byte 1 the type at the other resolutions.
inline constexpr char16_t kColorTransferTypeValue[] = u"BoltColorTransferType";

// 1 plain colour, 2 and 3 the whole sensor width (3 also reordered on the
// host), 4 YCC 4:2:2, 5 YCC 4:2:2 over the whole sensor width.
inline constexpr std::uint32_t kColorTransferPlain = 1;
inline constexpr std::uint32_t kColorTransferFullWidth = 2;
inline constexpr std::uint32_t kColorTransferHostPack = 3;
inline constexpr std::uint32_t kColorTransferYcc = 4;
inline constexpr std::uint32_t kColorTransferYccHostPack = 5;

// The type last stored (0 before the first colour job).
std::uint32_t ColorTransferType();
void SetColorTransferType(std::uint32_t type);

// The type the registry gives for a colour scan at `xres` dpi: 1 to 5, 1 when
// the value is missing or its byte is out of range.
std::uint32_t ReadColorTransferType(std::uint32_t xres);

}  // namespace pw::engine
