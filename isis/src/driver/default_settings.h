// SetDefaultSettings: the page settings back to their defaults, the ability copy to its open maxima.
#pragma once

#include "pw5150/ability.h"
#include "state/scan_settings.h"

namespace pw::isis {

// Keeps the language section and the INI paths the load found.
void SetDefaultSettings(ScanSettings& settings, pw5150::ScannerAbilityEx& ability);

}  // namespace pw::isis
