// StopEngineScan: the page-end and error clean-up of the engine's page.
#pragma once

#include <cstdint>

namespace pw::isis {

// "TrackCancelled" with the cancel flag, the engine's StopScan, and a second
// StopScan when the page was cancelled and a stop is still owed. -700 when the
// last StopScan succeeded, else -716.
std::int32_t StopEngineScan();

}  // namespace pw::isis
