// Command line of pw5150-scan.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "scan_settings.h"

namespace pw::scan {

struct ScanOptions {
  std::string serial = "SIM0001";
  std::uint32_t sheets = 3;
  ScanSettings settings;
  std::filesystem::path output;  // empty: a new folder under the scan root
  bool help = false;
};

// Nullopt with `error` set when the arguments are not understood.
std::optional<ScanOptions> ParseScanOptions(const std::vector<std::string>& args, std::string& error);

extern const char* const kScanUsage;

}  // namespace pw::scan
