// Command line of pw5150-scan.
#include "scan_options.h"

#include <charconv>

namespace pw::scan {

const char* const kScanUsage =
    "usage: pw5150-scan [--serial TEXT] [--sheets N]\n"
    "  Starts a simulated PW5150 in this process, installs it in the registry under\n"
    "  $PW5150_ROOT (the set-up script points it at build/scan-root), finds it\n"
    "  through the still-image device layer and reports what the stack can do with it.\n"
    "  --serial TEXT   USB serial number of the simulated scanner (default SIM0001)\n"
    "  --sheets N      sheets loaded in its feeder (default 3, at most 50)\n";

std::optional<ScanOptions> ParseScanOptions(const std::vector<std::string>& args, std::string& error) {
  ScanOptions options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    const bool has_value = i + 1 < args.size();
    if (arg == "--help" || arg == "-h") {
      options.help = true;
    } else if (arg == "--serial" && has_value) {
      options.serial = args[++i];
    } else if (arg == "--sheets" && has_value) {
      const std::string& text = args[++i];
      std::uint32_t sheets = 0;
      const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), sheets);
      if (ec != std::errc() || end != text.data() + text.size() || sheets == 0 || sheets > 50) {
        error = "--sheets takes a number from 1 to 50, not '" + text + "'";
        return std::nullopt;
      }
      options.sheets = sheets;
    } else {
      error = "unknown or incomplete option '" + arg + "'";
      return std::nullopt;
    }
  }
  return options;
}

}  // namespace pw::scan
