// LoadDrvDll and FreeDrvDll: the engine library of the driver's width, bound by export name.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "isishost/host_record.h"

namespace pw::isis {

// "\...\PW5150.dll" names the engine as Windows does; here it is libPW5150.so.
std::string EngineFileName(std::string_view windows_path);

// Binds the engine from the system folder: 1 when the library is (or already
// was) bound, 0 when it cannot be loaded. Every call counts in EngineLoads.
std::int32_t LoadDrvDll(HostRecord* host);

// Ends the engine's work, unloads the library and empties the plain slots; 1.
std::int32_t FreeDrvDll();

}  // namespace pw::isis
