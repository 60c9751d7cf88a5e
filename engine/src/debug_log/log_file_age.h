// The age rule of the debug log file (DELETELOG).
#pragma once

#include <cstdint>
#include <filesystem>

namespace pw::engine {

// Today's UTC date as whole days since the epoch.
std::int64_t TodayUtcDay();

// Deletes `file` when its creation date lies `days` or more whole days before
// `today` (dates only, time of day ignored). The file system's birth time dates
// it; where the file system keeps none, the file stays.
void DeleteLogFileIfOlderThan(const std::filesystem::path& file, std::uint32_t days, std::int64_t today);

}  // namespace pw::engine
