// Switching the engine's debug log on for a test, into a folder of the test's own.
#pragma once

#include <cstdint>
#include <filesystem>

namespace pw::engine::testing {

// Writes the log's settings to the test's registry (`folder`, `level`,
// unbuffered, so every line is on disk when written) and restarts the log
// with them; the folder is made when missing.
void RestartDebugLogInto(const std::filesystem::path& folder, std::uint32_t level);

}  // namespace pw::engine::testing
