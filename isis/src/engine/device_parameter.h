// SetDeviceParameter: the page's DeviceParameter record and geometry for the alternative engine interface.
#pragma once

#include <cstdint>

#include "engine/cv_records.h"
#include "state/scan_settings.h"

namespace pw::isis {

// Fills `record` and the settings' page geometry from the settings and the
// alternative ability; -700, or -710 when fewer than 56 pixels or lines are scanned.
std::int32_t SetDeviceParameter(ScanSettings& settings, const CvAbilityRecord& ability, DeviceParameter& record);

}  // namespace pw::isis
