// The engine's debug settings as the registry gives them.
#pragma once

#include <cstdint>
#include <filesystem>

namespace pw::engine {

struct DebugSettings {
  std::filesystem::path save_path;  // folder of CVDrv.txt and the dump files
  std::uint32_t level = 0;
  bool buffered = true;
  std::uint32_t delete_after_days = 0;
};

// Reads HKLM "Software\TavroData\TWAIN"; a value that cannot be read keeps its
// default. The default folder is the engine's own under the log area, where the
// Windows build used "C:\".
DebugSettings ReadDebugSettings();

// DEBUGLEVEL, replaced by DRIVERLEVEL when that is at least as large.
std::uint32_t EffectiveDebugLevel(std::uint32_t debug_level, std::uint32_t driver_level);

}  // namespace pw::engine
