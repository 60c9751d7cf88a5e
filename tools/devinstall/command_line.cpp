// Parsing pw5150-devinstall's commands and printing their results.
#include "command_line.h"

#include <charconv>
#include <optional>

#include "cli/command_line.h"
#include "device_installer.h"
#include "command_parse.h"
#include "data_source.h"
#include "hal_copy.h"
#include "inproc_servers.h"
#include "platform/win_error.h"
#include "shared_objects.h"

namespace pw::devinstall {

namespace {

// NotPresent, and any value not listed, falls through to "not attached".
const char* StatusText(stillimage::NodeStatus status) {
  switch (status) {
    case stillimage::NodeStatus::Started: return "attached";
    case stillimage::NodeStatus::Problem: return "problem";
    case stillimage::NodeStatus::NotPresent: break;
  }
  return "not attached";
}

// Accepts 1 to 4 hex digits with an optional 0x or 0X prefix. For example, "0xF0E5" becomes F0E5.
// "0x" alone keeps its prefix and fails at the 'x', and "12345" is refused for its length.
std::optional<std::uint16_t> ParseId(std::string text) {
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text.erase(0, 2);
  unsigned value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  if (text.empty() || text.size() > 4 || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return static_cast<std::uint16_t>(value);
}

// Writes the problem, a blank line and the whole usage, and returns 2, the exit code Run promises
// for a wrong command line.
int Usage(std::ostream& err, const std::string& problem) {
  err << "pw5150-devinstall: " << problem << "\n\n" << kUsage;
  return 2;
}

// The handlers only record values into locals and `request`. Every check that spans several
// options runs after ParseCommand, and Once turns a repeated option into an error.
int Install(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  bool simulator = false;
  bool usb = false;
  std::optional<std::string> serial;
  InstallRequest request;
  std::optional<std::uint16_t> ids[2];
  cli::CommandLine line;
  line.Flag("--simulator", [&] { simulator = true; })
      .Flag("--usb", [&] { usb = true; })
      .Option("--serial", Once([&](const std::string& v) { return cli::ReadText(v, serial.emplace()); }));
  for (std::size_t which = 0; which < 2; ++which) {
    // `which` is captured by value so each handler fills its own slot, while `ids` is shared by
    // reference.
    line.Option(which == 0 ? "--vendor" : "--product", Once([&ids, which](const std::string& v) -> std::string {
      ids[which] = ParseId(v);
      return ids[which] ? "" : "needs 1 to 4 hexadecimal digits, not '" + v + "'";
    }));
  }
  line.Option("--name", Once([&](const std::string& v) { return cli::ReadText(v, request.friendly_name); }))
      .Option("--twain-ds", Once([&](const std::string& v) { return cli::ReadText(v, request.twain_ds_path); }))
      .Option("--twain64", Once([&](const std::string& v) { return cli::ReadText(v, request.twain_64_path); }))
      .Option("--instance", Once([&](const std::string& v) { return cli::ReadText(v, request.instance); }));
  if (const auto done = ParseCommand(line, args, out, err)) return *done;
  if (simulator && usb) return Usage(err, "choose --simulator or --usb");
  // Neither flag given means the simulator, matching the usage's default.
  request.backend = usb ? stillimage::Backend::Libusb : stillimage::Backend::Simulator;
  if (serial) {
    request.address.serial = *serial;
  } else if (request.backend == stillimage::Backend::Simulator) {
    request.address.serial = "SIM0001";
  } else {
    return Usage(err, "a real scanner needs its --serial");
  }
  // An id not given leaves whatever `request.address` starts with.
  if (ids[0]) request.address.vendor_id = *ids[0];
  if (ids[1]) request.address.product_id = *ids[1];
  // The stack's own data source (this tool is built 64-bit only), unless
  // another is named: the low-level driver reports its version as the driver's.
  if (request.twain_64_path.empty()) request.twain_64_path = DataSourceLibrary().string();

  const InstallResult result = devinstall::Install(request);
  if (result.error != 0) {
    err << "pw5150-devinstall: cannot install: " << result.message << " (error " << result.error << ")"
        << NeedsRootHint(result.error) << "\n";
    return 1;
  }
  out << "installed " << result.instance << "  " << stillimage::BackendName(request.backend) << "  "
      << result.path << "  \"" << result.friendly_name << "\"\n";
  // Every account that scans the scanner shares its locks; nobody but root may make them.
  const SharedObjectsResult made = MakeSharedObjects(result.path);
  for (const std::string& remade : made.remade) err << "pw5150-devinstall: " << remade << "\n";
  if (made.error != 0) {
    // The message names the folder and what root runs when the folder is the cause.
    const bool says_what_to_run = made.message.find("pw5150-devinstall objects") != std::string::npos;
    err << "pw5150-devinstall: installed, but " << made.message
        << (says_what_to_run ? "" : "; `sudo pw5150-devinstall objects` makes them") << "\n";
    return 1;
  }
  return 0;
}

int List(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  // The variant holds an int when the command line was wrong or the class key was unreadable; that
  // int is returned as the exit code.
  auto listed = InstalledScanners(args, out, err);
  if (const int* done = std::get_if<int>(&listed)) return *done;
  const stillimage::Enumeration& installed = std::get<stillimage::Enumeration>(listed);
  for (const auto& device : installed.devices) {
    out << device.instance << "  " << stillimage::BackendName(device.backend) << "  " << StatusText(device.status)
        << "  " << device.path << "  \"" << device.friendly_name << "\"\n";
  }
  for (const auto& key : installed.skipped) out << key.instance << "  skipped: " << key.reason << "\n";
  // "no devices installed" is printed only when there are neither usable nor skipped keys.
  if (installed.devices.empty() && installed.skipped.empty()) out << "no devices installed\n";
  return 0;
}

int Remove(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  RemoveRequest request;
  int given = 0;
  cli::CommandLine line;
  // Each option's handler writes to its own field through a pointer. `given` counts every use, so
  // `--instance 0001 --instance 0002` also makes 2 and is refused.
  for (auto [name, field] : {std::pair{"--instance", &request.instance}, std::pair{"--path", &request.path},
                             std::pair{"--serial", &request.serial}}) {
    line.Option(name, [&given, field](const std::string& v) {
      ++given;
      return cli::ReadText(v, *field);
    });
  }
  if (const auto done = ParseCommand(line, args, out, err)) return *done;
  if (given != 1) return Usage(err, "remove needs exactly one of --instance, --path or --serial");
  // FindRemoval resolves exactly one instance without deleting anything, so the hal copies can be
  // removed before the registry key they belong to.
  RemoveResult result = FindRemoval(request);
  // What `hal` made for the scanner goes first: a copy left behind would be
  // started at the next boot for a scanner that is gone.
  if (result.error == 0 && RemoveHalCopies(result.removed.front(), out, err) != 0) {
    err << "pw5150-devinstall: the scanner stays installed until its service copies can be removed\n";
    return 1;
  }
  // Remove runs the same lookup again itself and then deletes the instance key.
  if (result.error == 0) result = devinstall::Remove(request);
  if (result.error != 0) {
    err << "pw5150-devinstall: cannot remove: " << result.message << " (error " << result.error << ")"
        << NeedsRootHint(result.error) << "\n";
    return 1;
  }
  for (const auto& instance : result.removed) out << "removed " << instance << "\n";
  return 0;
}

}  // namespace

// Each command receives the whole `args`, its own name included, because ParseCommand skips the
// first element.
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
  if (args[0] == "refresh") return RefreshHalCopies(args, out, err);
  if (args[0] == "inproc") return RegisterInprocServers(args, out, err);
  if (args[0] == "objects") return MakeAllSharedObjects(args, out, err);
  return Usage(err, "unknown command " + args[0]);
}

}  // namespace pw::devinstall
