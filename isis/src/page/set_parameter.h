// SetParameter and ChooseHalftonePattern: the page's engine ScanParameter, scan resolution and geometry from the page settings and the engine's abilities.
#pragma once

#include <cstdint>

#include "pw5150/pw5150.h"
#include "state/scan_settings.h"

namespace pw::isis {

// The pixel alignment of the current ImageType (at least 8); sets
// HalftonePattern, and the ability copy's pixel bounds for some engine models.
std::uint32_t ChooseHalftonePattern(ScanSettings& settings, pw5150::ScannerAbilityEx& ability);

// The setscan.ini shifts applied to a window edge: max(0, edge + shift), or 0
// when the shifted window would pass the source's maximum.
std::uint32_t ShiftedEdge(std::uint32_t edge, std::int32_t shift, std::uint32_t size, std::uint32_t maximum);

// Builds `parameter` and the page geometry: -700, or -710 when fewer than 56
// lines or pixels would be scanned. ImageType is renumbered in place.
std::int32_t SetParameter(ScanSettings& settings, pw5150::ScanParameter& parameter,
                          pw5150::ScannerAbilityEx& ability);

}  // namespace pw::isis
