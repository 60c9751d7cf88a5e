// The programs a test left running in its root, and their end.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace pw::testing {

// The processes other than this one that run in `root` (their environment's
// PW5150_ROOT is `root` or a folder below it), given `grace` to end by
// themselves (a program told to stop, a service copy whose bus went), then each
// ended (SIGKILL); the programs of those that had to be ended.
std::vector<std::string> EndLeftovers(const std::filesystem::path& root, std::chrono::milliseconds grace);

}  // namespace pw::testing
