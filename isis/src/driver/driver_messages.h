// The driver's load, start and end messages.
#pragma once

#include <cstdint>

#include "isishost/host_record.h"

namespace pw::isis {

// The environment switch that starts simulation at load when no scanner answers.
inline constexpr const char* kSimulateSwitch = "PW5150_ISIS_SIMULATE";

std::int32_t DriverLoaded(HostRecord* host);    // message 259; answers 0
std::int32_t DriverStart(HostRecord* host);     // message 1312; 0 or an error result
std::int32_t DriverEnd(HostRecord* host, std::uint32_t wparam, std::intptr_t lparam);  // message 1328

}  // namespace pw::isis
