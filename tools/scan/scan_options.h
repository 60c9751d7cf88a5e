// Command line of pw5150-scan.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pw::scan {

struct ScanOptions {
  std::string serial = "SIM0001";
  std::uint32_t sheets = 3;
  bool help = false;
};

// Nullopt with `error` set when the arguments are not understood.
std::optional<ScanOptions> ParseScanOptions(const std::vector<std::string>& args, std::string& error);

extern const char* const kScanUsage;

}  // namespace pw::scan
