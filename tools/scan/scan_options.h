// Command line of pw5150-scan.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "scan_settings.h"

namespace pw::scan {

// A failure the built-in simulated scanner shows on one sheet, so that a user
// sees what each looks like (--fault jam@2).
enum class DemoFault : std::uint8_t { None, Jam, Multifeed, Skew, Unplug };

struct ScanOptions {
  std::string serial = "SIM0001";
  std::uint32_t sheets = 3;
  ScanSettings settings;
  DemoFault fault = DemoFault::None;
  std::uint32_t fault_sheet = 0;  // from 1
  std::filesystem::path output;  // empty: a new folder under the scan root
  // An installed scanner instead of the built-in simulated one: the serial
  // named with --device, or the only installed scanner (--installed).
  std::string device;
  bool installed = false;
  bool help = false;

  bool UsesInstalledScanner() const { return installed || !device.empty(); }
};

// Nullopt with `error` set when the arguments are not understood.
std::optional<ScanOptions> ParseScanOptions(const std::vector<std::string>& args, std::string& error);

extern const char* const kScanUsage;

}  // namespace pw::scan
