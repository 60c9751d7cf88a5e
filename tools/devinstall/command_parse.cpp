// pw5150-devinstall's usage text and what every command does with its options.
#include "command_parse.h"

#include <unistd.h>

#include "platform/win_error.h"

namespace pw::devinstall {

// Printed whole for help and after every usage error, both by Usage and through cli::Finish.
const char* const kUsage =
    "usage: pw5150-devinstall install --simulator [--serial SERIAL] [options]\n"
    "       pw5150-devinstall install --usb --serial SERIAL [--vendor ID] [--product ID] [options]\n"
    "       pw5150-devinstall list\n"
    "       pw5150-devinstall remove --instance NNNN | --path PATH | --serial SERIAL\n"
    "       pw5150-devinstall hal --instance NNNN [--digit D] [--program PATH] [--local-server]\n"
    "       pw5150-devinstall refresh\n"
    "       pw5150-devinstall inproc\n"
    "       pw5150-devinstall bus-config\n"
    "       pw5150-devinstall objects\n"
    "\n"
    "Installs a PW5150 scanner for the driver stack by writing its key under\n"
    "HKLM\\SYSTEM\\CurrentControlSet\\Control\\Class\\{6BDD1FC6-810F-11D0-BEC7-08002BE2092F},\n"
    "lists the installed scanners, or removes one again (with the service copies, units\n"
    "and bus files that hal made for it). The registry is kept under\n"
    "$PW5150_ROOT/registry when PW5150_ROOT is set, else under /var/lib/pw5150/registry.\n"
    "\n"
    "install:\n"
    "  --simulator       the simulated scanner (pw5150-simd) of this serial; the default\n"
    "  --usb             a real scanner on the USB bus, found by vendor, product and serial\n"
    "  --serial SERIAL   USB serial-number string (simulator default: SIM0001)\n"
    "  --vendor ID       USB vendor id in hexadecimal (default F0E5)\n"
    "  --product ID      USB product id in hexadecimal (default 5150)\n"
    "  --name TEXT       friendly name (default \"Quillon Pagewell 5150\", numbered \" #2\"... when taken)\n"
    "  --twain-ds PATH   the 32-bit TWAIN data source (TWAIN_DS_PATH)\n"
    "  --twain64 PATH    the 64-bit TWAIN data source (TWAIN_64_PATH; default: the\n"
    "                    stack's libPW5150DS.so, installed beside this program)\n"
    "  --instance NNNN   the instance key's number (default: the lowest free one)\n"
    "\n"
    "hal: the device's copy PW5150HS_<instance>_<digit> of the HAL service program,\n"
    "registered as a service (-Service): its systemd unit pw5150hs@<instance>_<digit>.service\n"
    "starts with the system and when the bus is first asked for the copy. The buffer\n"
    "classes the copy reads pages into are registered with it.\n"
    "  --digit D         which of the ten service identities the copy takes (default: the\n"
    "                    one the scanner has, else the instance's last digit or the next\n"
    "                    one free); one that another scanner's copy holds is refused\n"
    "  --program PATH    the service program to copy (default: the one installed or built\n"
    "                    with this tool)\n"
    "  --local-server    register a plain local server instead (-RegServer): the bus starts\n"
    "                    it on demand, and it watches no device\n"
    "\n"
    "inproc: registers the in-process HAL and the buffer classes, which the HAL's\n"
    "clients (the configuration panel, the scan client) create by class.\n"
    "\n"
    "objects: makes the named objects every account shares to scan each installed\n"
    "scanner (its device lock, its access lock and its device-online event), kept\n"
    "until the next boot; install makes them too, and the unit pw5150-objects.service\n"
    "at every boot.\n"
    "\n"
    "refresh: makes every copy PW5150HS_* in the program folder again from the service\n"
    "program (after an upgrade of the stack; restart running copies afterwards).\n"
    "\n"
    "Changing the machine's registry takes root unless PW5150_ROOT names a folder of\n"
    "your own.\n";

std::optional<int> ParseCommand(const cli::CommandLine& line, const std::vector<std::string>& args, std::ostream& out,
                                std::ostream& err) {
  // The first element (the command's name) is dropped before parsing, so `args` must not be empty.
  // Run never calls a command with an empty list.
  const cli::ParseResult result = line.Parse(std::vector<std::string>(args.begin() + 1, args.end()));
  // Operands are refused here with exit 2 even for a line that accepts them, so any later command
  // that needs operands must parse on its own.
  if (result.kind == cli::ParseResult::Kind::Run && !result.operands.empty()) {
    err << "pw5150-devinstall: unexpected argument '" << result.operands.front() << "'\n" << kUsage;
    return 2;
  }
  // Finish gives 0 after the usage for help, 2 after "pw5150-devinstall: MESSAGE" and the usage
  // for an error, and nullopt for a clean Run.
  return cli::Finish(result, "pw5150-devinstall", kUsage, out, err);
}

cli::CommandLine::ValueHandler Once(cli::CommandLine::ValueHandler take) {
  // `given` lives in this lambda's own state and is set before `take` runs, so even a first value
  // that `take` refuses makes a second use "is given twice". The parser prefixes the option's
  // name.
  return [take = std::move(take), given = false](const std::string& value) mutable -> std::string {
    if (given) return "is given twice";
    given = true;
    return take(value);
  };
}

std::variant<stillimage::Enumeration, int> InstalledScanners(const std::vector<std::string>& args, std::ostream& out,
                                                             std::ostream& err) {
  // An empty line declares no options, so only --help and -h get through; anything else is an
  // unknown option or an unexpected argument.
  cli::CommandLine line;
  if (const auto done = ParseCommand(line, args, out, err)) return *done;
  stillimage::Enumeration installed = stillimage::EnumerateDeviceInterfaces(stillimage::Which::All);
  // A missing class key is read as an empty list, so `list` on a fresh machine prints "no devices
  // installed" instead of failing.
  if (installed.error != 0 && installed.error != win::ERROR_FILE_NOT_FOUND /* nothing installed yet */) {
    err << "pw5150-devinstall: the device class key cannot be read (error " << installed.error << ")\n";
    return 1;
  }
  return installed;
}

std::string NeedsRootHint(std::uint32_t error) {
  // The machine's registry and program folder belong to root; "error 5" alone
  // does not tell a user what to do.
  if (error != win::ERROR_ACCESS_DENIED || ::geteuid() == 0) return {};
  return ": installing needs root (run it with sudo), or PW5150_ROOT naming a folder of your own";
}

}  // namespace pw::devinstall
