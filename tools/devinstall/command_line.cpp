// Parsing pw5150-devinstall's commands and printing their results.
#include "command_line.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <optional>

#include "device_installer.h"
#include "hal_copy.h"
#include "platform/win_error.h"

namespace pw::devinstall {

namespace {

constexpr const char* kUsage =
    "usage: pw5150-devinstall install --simulator [--serial SERIAL] [options]\n"
    "       pw5150-devinstall install --usb --serial SERIAL [--vendor ID] [--product ID] [options]\n"
    "       pw5150-devinstall list\n"
    "       pw5150-devinstall remove --instance NNNN | --path PATH | --serial SERIAL\n"
    "       pw5150-devinstall hal --instance NNNN [--digit D] [--program PATH] [--local-server]\n"
    "       pw5150-devinstall bus-config\n"
    "\n"
    "Installs a PW5150 scanner for the driver stack by writing its key under\n"
    "HKLM\\SYSTEM\\CurrentControlSet\\Control\\Class\\{6BDD1FC6-810F-11D0-BEC7-08002BE2092F},\n"
    "lists the installed scanners, or removes one again. The registry is kept under\n"
    "$PW5150_ROOT/registry when PW5150_ROOT is set, else under /var/lib/pw5150/registry.\n"
    "\n"
    "install:\n"
    "  --simulator       the simulated scanner (pw5150-simd) of this serial; the default\n"
    "  --usb             a real scanner on the USB bus, found by vendor, product and serial\n"
    "  --serial SERIAL   USB serial-number string (simulator default: SIM0001)\n"
    "  --vendor ID       USB vendor id in hexadecimal (default F0E5)\n"
    "  --product ID      USB product id in hexadecimal (default 5150)\n"
    "  --name TEXT       friendly name (default \"Quillon Pagewell 5150\", numbered \" #2\"... when taken)\n"
    "  --twain-ds PATH   the TWAIN data source (TWAIN_DS_PATH)\n"
    "  --twain64 PATH    the 64-bit TWAIN data source (TWAIN_64_PATH)\n"
    "  --instance NNNN   the instance key's number (default: the lowest free one)\n"
    "\n"
    "hal: the device's copy PW5150HS_<instance>_<digit> of the HAL service program,\n"
    "registered as a service (-Service): its systemd unit pw5150hs@<instance>_<digit>.service\n"
    "starts with the system and when the bus is first asked for the copy.\n"
    "  --digit D         which of the ten service identities the copy takes (default 0)\n"
    "  --program PATH    the service program to copy (default: the one built with this tool)\n"
    "  --local-server    register a plain local server instead (-RegServer): the bus starts\n"
    "                    it on demand, and it watches no device\n";

const char* StatusText(stillimage::NodeStatus status) {
  switch (status) {
    case stillimage::NodeStatus::Started: return "attached";
    case stillimage::NodeStatus::Problem: return "problem";
    case stillimage::NodeStatus::NotPresent: break;
  }
  return "not attached";
}

std::optional<std::uint16_t> ParseId(std::string text) {
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text.erase(0, 2);
  unsigned value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  if (text.empty() || text.size() > 4 || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return static_cast<std::uint16_t>(value);
}

int Usage(std::ostream& err, const std::string& problem) {
  err << "pw5150-devinstall: " << problem << "\n\n" << kUsage;
  return 2;
}

// Splits "--name value" pairs and bare flags; nullopt on a stray word or a
// missing value.
struct Options {
  std::map<std::string, std::string> values;
  std::map<std::string, bool> flags;
};

std::optional<std::string> ParseOptions(const std::vector<std::string>& args, const std::vector<std::string>& flags,
                                        const std::vector<std::string>& valued, Options& options) {
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& word = args[i];
    if (std::find(flags.begin(), flags.end(), word) != flags.end()) {
      options.flags[word] = true;
    } else if (std::find(valued.begin(), valued.end(), word) != valued.end()) {
      if (i + 1 >= args.size()) return "option " + word + " needs a value";
      if (options.values.contains(word)) return "option " + word + " is given twice";
      options.values[word] = args[++i];
    } else {
      return "unknown option " + word;
    }
  }
  return std::nullopt;
}

int Install(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  Options options;
  if (auto problem = ParseOptions(args, {"--simulator", "--usb"},
                                  {"--serial", "--vendor", "--product", "--name", "--twain-ds", "--twain64",
                                   "--instance"},
                                  options)) {
    return Usage(err, *problem);
  }
  if (options.flags["--simulator"] && options.flags["--usb"]) return Usage(err, "choose --simulator or --usb");
  InstallRequest request;
  request.backend = options.flags["--usb"] ? stillimage::Backend::Libusb : stillimage::Backend::Simulator;
  if (options.values.contains("--serial")) {
    request.address.serial = options.values["--serial"];
  } else if (request.backend == stillimage::Backend::Simulator) {
    request.address.serial = "SIM0001";
  } else {
    return Usage(err, "a real scanner needs its --serial");
  }
  for (const auto& [option, id] : {std::pair{"--vendor", &request.address.vendor_id},
                                   std::pair{"--product", &request.address.product_id}}) {
    if (!options.values.contains(option)) continue;
    const auto parsed = ParseId(options.values[option]);
    if (!parsed) return Usage(err, std::string(option) + " needs 1 to 4 hexadecimal digits");
    *id = *parsed;
  }
  request.friendly_name = options.values["--name"];
  request.twain_ds_path = options.values["--twain-ds"];
  request.twain_64_path = options.values["--twain64"];
  request.instance = options.values["--instance"];

  const InstallResult result = devinstall::Install(request);
  if (result.error != 0) {
    err << "pw5150-devinstall: cannot install: " << result.message << " (error " << result.error << ")\n";
    return 1;
  }
  out << "installed " << result.instance << "  " << stillimage::BackendName(request.backend) << "  "
      << result.path << "  \"" << result.friendly_name << "\"\n";
  return 0;
}

int List(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.size() > 1) return Usage(err, "list takes no options");
  const stillimage::Enumeration installed = stillimage::EnumerateDeviceInterfaces(stillimage::Which::All);
  if (installed.error != 0 && installed.error != win::ERROR_FILE_NOT_FOUND /* nothing installed yet */) {
    err << "pw5150-devinstall: the device class key cannot be read (error " << installed.error << ")\n";
    return 1;
  }
  for (const auto& device : installed.devices) {
    out << device.instance << "  " << stillimage::BackendName(device.backend) << "  " << StatusText(device.status)
        << "  " << device.path << "  \"" << device.friendly_name << "\"\n";
  }
  for (const auto& key : installed.skipped) out << key.instance << "  skipped: " << key.reason << "\n";
  if (installed.devices.empty() && installed.skipped.empty()) out << "no devices installed\n";
  return 0;
}

int Remove(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  Options options;
  if (auto problem = ParseOptions(args, {}, {"--instance", "--path", "--serial"}, options)) return Usage(err, *problem);
  if (options.values.size() != 1) return Usage(err, "remove needs exactly one of --instance, --path or --serial");
  RemoveRequest request;
  request.instance = options.values["--instance"];
  request.path = options.values["--path"];
  request.serial = options.values["--serial"];
  const RemoveResult result = devinstall::Remove(request);
  if (result.error != 0) {
    err << "pw5150-devinstall: cannot remove: " << result.message << " (error " << result.error << ")\n";
    return 1;
  }
  for (const auto& instance : result.removed) out << "removed " << instance << "\n";
  return 0;
}

}  // namespace

int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.empty()) return Usage(err, "no command given");
  if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
    out << kUsage;
    return 0;
  }
  if (args[0] == "install") return Install(args, out, err);
  if (args[0] == "list") return List(args, out, err);
  if (args[0] == "remove") return Remove(args, out, err);
  if (args[0] == "hal") return InstallHalCopy(args, out, err);
  if (args[0] == "bus-config") return WriteBusConfig(args, out, err);
  return Usage(err, "unknown command " + args[0]);
}

}  // namespace pw::devinstall
