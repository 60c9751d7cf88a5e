// Command line of pw5150-scan.
#include "scan_options.h"

#include <charconv>

namespace pw::scan {

const char* const kScanUsage =
    "usage: pw5150-scan [--serial TEXT] [--sheets N] [--mode color|gray|jpeg] [--resolution DPI]\n"
    "                   [--output FOLDER]\n"
    "  Starts a simulated PW5150 in this process with N sheets in its feeder, installs it\n"
    "  in the registry under $PW5150_ROOT (the set-up script points it at build/scan-root),\n"
    "  prints what the stack reports about it, then scans the whole feeder on both sides\n"
    "  through the engine driver and writes every side as a PNG file: page-001-front.png,\n"
    "  page-001-rear.png, page-002-front.png ...\n"
    "  --serial TEXT      USB serial number of the simulated scanner (default SIM0001)\n"
    "  --sheets N         sheets loaded in its feeder, 0 to 50 (default 3)\n"
    "  --mode MODE        color (24-bit RGB, the default), gray (8-bit) or jpeg (colour pages\n"
    "                     as the scanner compresses them, written as .jpg)\n"
    "  --resolution DPI   200, 300 (the default) or 600 dots per inch\n"
    "  --output FOLDER    where the pages go (made when missing; must hold no pages yet);\n"
    "                     default: a new folder $PW5150_ROOT/scans/scan-YYYYMMDD-HHMMSS\n";

namespace {

bool ParseNumber(const std::string& text, std::uint32_t& value) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size();
}

}  // namespace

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
      if (!ParseNumber(text, sheets) || sheets > 50) {
        error = "--sheets takes a number from 0 to 50, not '" + text + "'";
        return std::nullopt;
      }
      options.sheets = sheets;
    } else if (arg == "--mode" && has_value) {
      const std::string& text = args[++i];
      if (text == "color" || text == "colour") {
        options.settings.mode = ColorMode::Color;
      } else if (text == "gray" || text == "grey") {
        options.settings.mode = ColorMode::Gray;
      } else if (text == "jpeg") {
        options.settings.mode = ColorMode::Jpeg;
      } else {
        error = "--mode takes color, gray or jpeg, not '" + text + "'";
        return std::nullopt;
      }
    } else if (arg == "--resolution" && has_value) {
      const std::string& text = args[++i];
      std::uint32_t dpi = 0;
      if (!ParseNumber(text, dpi) || (dpi != 200 && dpi != 300 && dpi != 600)) {
        error = "--resolution takes 200, 300 or 600, not '" + text + "'";
        return std::nullopt;
      }
      options.settings.dpi = static_cast<std::uint16_t>(dpi);
    } else if (arg == "--output" && has_value) {
      const std::string& text = args[++i];
      if (text.empty()) {
        error = "--output needs a folder name";
        return std::nullopt;
      }
      options.output = text;
    } else {
      error = "unknown or incomplete option '" + arg + "'";
      return std::nullopt;
    }
  }
  return options;
}

}  // namespace pw::scan
