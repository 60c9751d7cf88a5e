// The current settings of a feeder job, made from the low-level driver's supported settings.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pw::scan {

// The supported-settings document with the feeder as the only document source
// (with the flatbed too, an empty feeder would fall through to the flatbed),
// the rear side set for `duplex`, and on each side the colour (else grey)
// stream alone at `dpi`. nullopt when the document cannot be read.
std::optional<std::u16string> FeederOnlySettings(std::u16string_view supported, bool duplex, bool color, int dpi);

}  // namespace pw::scan
