// Command line of pw5150-scan.
#include "scan_options.h"

#include <charconv>
#include <string_view>
#include <utility>

namespace pw::scan {

const char* const kScanUsage =
    "usage: pw5150-scan [--serial TEXT] [--sheets N] [options]\n"
    "       pw5150-scan --device SERIAL | --installed [options]\n"
    "  Scans the whole feeder on both sides through the engine driver and writes every\n"
    "  side as a PNG file: page-001-front.png, page-001-rear.png, page-002-front.png ...\n"
    "  Without --device or --installed it starts a simulated PW5150 in this process with\n"
    "  N sheets in its feeder and installs it in the registry under $PW5150_ROOT (the\n"
    "  set-up script points it at build/scan-root).\n"
    "  --device SERIAL    scan the installed scanner with this USB serial number: a real\n"
    "                     scanner on USB or a simulated one served by pw5150-simd\n"
    "                     (pw5150-devinstall list shows the installed scanners)\n"
    "  --installed        scan the only installed scanner\n"
    "  --serial TEXT      USB serial number of the built-in simulated scanner (default SIM0001)\n"
    "  --sheets N         sheets loaded in its feeder, 0 to 50 (default 3)\n"
    "  --fault KIND@N     the built-in simulated scanner fails on sheet N, to show what a\n"
    "                     user sees: jam, multifeed, skew (mid-sheet) or unplug (mid-page)\n"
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

bool ParseFault(const std::string& text, ScanOptions& options) {
  static constexpr std::pair<const char*, DemoFault> kKinds[] = {
      {"jam", DemoFault::Jam}, {"multifeed", DemoFault::Multifeed}, {"skew", DemoFault::Skew},
      {"unplug", DemoFault::Unplug}};
  const std::size_t at = text.find('@');
  if (at == std::string::npos) return false;
  std::uint32_t sheet = 0;
  if (!ParseNumber(text.substr(at + 1), sheet) || sheet == 0) return false;
  for (const auto& [name, fault] : kKinds) {
    if (text.compare(0, at, name) == 0 && std::string_view(name).size() == at) {
      options.fault = fault;
      options.fault_sheet = sheet;
      return true;
    }
  }
  return false;
}

}  // namespace

std::optional<ScanOptions> ParseScanOptions(const std::vector<std::string>& args, std::string& error) {
  ScanOptions options;
  std::string simulator_option;  // the last option that only the built-in simulated scanner takes
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    const bool has_value = i + 1 < args.size();
    if (arg == "--help" || arg == "-h") {
      options.help = true;
    } else if (arg == "--serial" && has_value) {
      options.serial = args[++i];
      simulator_option = arg;
    } else if (arg == "--device" && has_value) {
      options.device = args[++i];
      if (options.device.empty()) {
        error = "--device needs the scanner's serial number";
        return std::nullopt;
      }
    } else if (arg == "--installed") {
      options.installed = true;
    } else if (arg == "--sheets" && has_value) {
      const std::string& text = args[++i];
      std::uint32_t sheets = 0;
      if (!ParseNumber(text, sheets) || sheets > 50) {
        error = "--sheets takes a number from 0 to 50, not '" + text + "'";
        return std::nullopt;
      }
      options.sheets = sheets;
      simulator_option = arg;
    } else if (arg == "--fault" && has_value) {
      const std::string& text = args[++i];
      if (!ParseFault(text, options)) {
        error = "--fault takes KIND@SHEET with KIND jam, multifeed, skew or unplug, not '" + text + "'";
        return std::nullopt;
      }
      simulator_option = arg;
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
  if (options.fault != DemoFault::None && options.fault_sheet > options.sheets) {
    error = "--fault names sheet " + std::to_string(options.fault_sheet) + " of " + std::to_string(options.sheets);
    return std::nullopt;
  }
  if (options.installed && !options.device.empty()) {
    error = "choose --device SERIAL or --installed, not both";
    return std::nullopt;
  }
  if (options.UsesInstalledScanner() && !simulator_option.empty()) {
    error = simulator_option + " sets up the built-in simulated scanner; an installed scanner scans what is in its feeder";
    return std::nullopt;
  }
  return options;
}

}  // namespace pw::scan
