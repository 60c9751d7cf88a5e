// Command line of pw5150-scan.
#include "scan_options.h"

#include <string_view>
#include <utility>

#include "cli/command_line.h"

namespace pw::scan {

// The limits told here (sheets 0 to 50, fault sheet 1 to 50 and within --sheets, jpeg only at 300
// or 600 dpi, --device and --installed not together, simulator options refused with an installed
// scanner) are the ones ParseScanOptions enforces, so a change to either must be made in both.
const char* const kScanUsage =
    "usage: pw5150-scan [--serial TEXT] [--sheets N] [options]\n"
    "       pw5150-scan --device SERIAL | --installed [options]\n"
    "  Scans the whole feeder on both sides through the low-level driver (JPEG pages\n"
    "  through the engine driver) and writes every side as a PNG file: page-001-front.png,\n"
    "  page-001-rear.png, page-002-front.png ...\n"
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
    "  --resolution DPI   200, 300 (the default) or 600 dots per inch; jpeg scans at 300 or 600\n"
    "                     only (the scanner compresses what it scans natively; a compressed\n"
    "                     page cannot be scaled to 200)\n"
    "  --output FOLDER    where the pages go (made when missing; must hold no pages yet);\n"
    "                     default: a new folder $PW5150_ROOT/scans/scan-YYYYMMDD-HHMMSS\n";

namespace {

// Splits the text at its first '@': the part before must be exactly one kind's name, the part
// after a sheet from 1 to 50. For example, "skew@4" gives Skew on sheet 4, while "jamx@2", "jam"
// and "jam@0" are refused. Returns the empty string on success; on refusal `options` is left as it
// was.
std::string ReadFault(const std::string& text, ScanOptions& options) {
  static constexpr std::pair<const char*, DemoFault> kKinds[] = {
      {"jam", DemoFault::Jam}, {"multifeed", DemoFault::Multifeed}, {"skew", DemoFault::Skew},
      {"unplug", DemoFault::Unplug}};
  // Built once, before any test, because every way of failing gives the same words, quoting the
  // whole text the user typed.
  const std::string refused = "takes KIND@SHEET with KIND jam, multifeed, skew or unplug, not '" + text + "'";
  const std::size_t at = text.find('@');
  if (at == std::string::npos) return refused;
  std::uint32_t sheet = 0;
  // Only the 1 to 50 range is checked here; whether the sheet exists in the feeder waits until all
  // options are read, since --sheets may come after --fault.
  if (!cli::ReadNumber(text.substr(at + 1), 1, 50, sheet).empty()) return refused;
  for (const auto& [name, fault] : kKinds) {
    // Together the two tests accept the kind only when the text before '@' is the whole name, not
    // a longer word that starts with it.
    if (text.compare(0, at, name) == 0 && std::string_view(name).size() == at) {
      options.fault = fault;
      options.fault_sheet = sheet;
      return {};
    }
  }
  return refused;
}

}  // namespace

// Each handler writes straight into `options` as its option is met. Checks that involve two
// options run only after Parse, so the order of the arguments never matters.
std::optional<ScanOptions> ParseScanOptions(const std::vector<std::string>& args, std::string& error) {
  ScanOptions options;
  // Only options actually given set this; the defaults for serial and sheets never do. It
  // therefore names, in the error, the option the user actually typed.
  std::string simulator_option;  // the last option that only the built-in simulated scanner takes
  cli::CommandLine line;
  line.Option("--serial",
              [&](const std::string& value) {
                simulator_option = "--serial";
                return cli::ReadText(value, options.serial);
              })
      .Option("--device", [&](const std::string& value) { return cli::ReadText(value, options.device); })
      .Flag("--installed", [&] { options.installed = true; })
      .Option("--sheets",
              [&](const std::string& value) {
                simulator_option = "--sheets";
                return cli::ReadNumber(value, 0, 50, options.sheets);
              })
      .Option("--fault",
              [&](const std::string& value) {
                simulator_option = "--fault";
                return ReadFault(value, options);
              })
      .Option("--mode",
              [&](const std::string& value) {
                // Index for index the same order as the choice list below, so "colour" (1) gives
                // Color and "grey" (3) gives Gray; the two lists must change together.
                static constexpr ColorMode kModes[] = {ColorMode::Color, ColorMode::Color, ColorMode::Gray,
                                                       ColorMode::Gray, ColorMode::Jpeg};
                std::size_t index = 0;
                std::string refused = cli::ReadChoice(value, {"color", "colour", "gray", "grey", "jpeg"}, index);
                if (refused.empty()) options.settings.mode = kModes[index];
                return refused;
              })
      .Option("--resolution",
              [&](const std::string& value) {
                // Kept in the same order as the choice strings on the next lines, so index 2
                // ("600") gives 600.
                static constexpr std::uint16_t kDpi[] = {200, 300, 600};
                std::size_t index = 0;
                std::string refused = cli::ReadChoice(value, {"200", "300", "600"}, index);
                if (refused.empty()) options.settings.dpi = kDpi[index];
                return refused;
              })
      .Option("--output", [&](const std::string& value) {
        std::string text;
        std::string refused = cli::ReadText(value, text);
        // The path is set only when the value is taken, so a refused --output leaves `output`
        // empty, which means a new folder.
        if (refused.empty()) options.output = text;
        return refused;
      });
  const cli::ParseResult parsed = line.Parse(args);
  // Help returns before the checks that follow, so arguments that conflict still get the usage
  // text rather than an error.
  if (parsed.kind == cli::ParseResult::Kind::Help) {
    options.help = true;
    return options;
  }
  if (parsed.kind == cli::ParseResult::Kind::Error) {
    error = parsed.message;
    return std::nullopt;
  }
  // Example: --sheets 3 --fault jam@5 gives "--fault names sheet 5 of 3". With --sheets 0, any
  // fault is refused.
  if (options.fault != DemoFault::None && options.fault_sheet > options.sheets) {
    error = "--fault names sheet " + std::to_string(options.fault_sheet) + " of " + std::to_string(options.sheets);
    return std::nullopt;
  }
  // The scanner scans 200 dpi as 300 across and the host scales it down; a
  // compressed page cannot be scaled, so it would arrive as bytes no viewer opens.
  if (options.settings.mode == ColorMode::Jpeg && options.settings.dpi != 300 && options.settings.dpi != 600) {
    error = "--mode jpeg scans at 300 or 600 dpi, not " + std::to_string(options.settings.dpi) +
            ": the scanner compresses only what it scans natively";
    return std::nullopt;
  }
  // This case is tested first, so giving both gets this message rather than the one about
  // simulator options.
  if (options.installed && !options.device.empty()) {
    error = "choose --device SERIAL or --installed, not both";
    return std::nullopt;
  }
  // Example: --device X --sheets 5 is refused with a message starting "--sheets sets up the
  // built-in simulated scanner".
  if (options.UsesInstalledScanner() && !simulator_option.empty()) {
    error = simulator_option + " sets up the built-in simulated scanner; an installed scanner scans what is in its feeder";
    return std::nullopt;
  }
  return options;
}

}  // namespace pw::scan
