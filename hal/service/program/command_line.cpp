// Parsing the program's command-line switches.
#include "command_line.h"

#include <array>
#include <strings.h>
#include <utility>

namespace pw::hal::service {

namespace {

// Names must match exactly, so "RegServer" never matches "-RegServerPerUser", and the order of
// entries does not change which one is found.
constexpr std::array<std::pair<const char*, Switch>, 4> kRegistrationSwitches = {{
    {"UnregServer", Switch::UnregServer},
    {"RegServer", Switch::RegServer},
    {"UnregServerPerUser", Switch::UnregServerPerUser},
    {"RegServerPerUser", Switch::RegServerPerUser},
}};

bool Names(const std::string& token, const char* name) {
  // A token needs a leading '-' or '/' and at least one more character, and the rest must equal
  // the name ignoring ASCII letter case. So "/regserver" matches and "-RegServerX" does not.
  return token.size() > 1 && (token[0] == '-' || token[0] == '/') && strcasecmp(token.c_str() + 1, name) == 0;
}

}  // namespace

const char* const kProgramUsage =
    "usage: PW5150HS_<instance>_<digit> [-RegServer | -UnregServer | -RegServerPerUser | -UnregServerPerUser | -Service]\n"
    "\n"
    "The HAL service program of the PW5150 scanner. Each installed scanner gets its own\n"
    "copy, named for its device instance and one of ten service identities (the digit);\n"
    "pw5150-devinstall hal makes and registers it. A switch (- or /, any letter case)\n"
    "registers or unregisters the copy and ends with the result as exit code:\n"
    "  -RegServer            register as a plain local server, which the bus starts on demand\n"
    "  -Service              register as a service with its systemd unit, started with the system\n"
    "  -UnregServer          remove the registration, the unit and the bus files\n"
    "  -RegServerPerUser, -UnregServerPerUser   the same in the calling account's classes\n"
    "Without a switch the copy serves its scanner's HAL on the bus. Any other word, also\n"
    "one that only begins with a switch's name (-RegServerX), is passed over.\n";

bool AsksForHelp(const std::vector<std::string>& arguments) {
  for (const auto& token : arguments) {
    // Only the exact token "--help" counts. "-help" or "--HELP" does not.
    if (token == "--help") return true;
  }
  return false;
}

// Any one matching token is enough, wherever it stands and whatever else is given.
bool HasSwitch(const std::vector<std::string>& arguments, const char* name) {
  for (const auto& token : arguments) {
    if (Names(token, name)) return true;
  }
  return false;
}

Switch ParseCommandLine(const std::vector<std::string>& arguments) {
  bool service = false;
  // The first registration switch in argument order wins. For example, {"-UnregServer",
  // "-RegServer"} gives UnregServer, and "-Service -RegServer" gives RegServer.
  for (const auto& token : arguments) {
    for (const auto& [name, which] : kRegistrationSwitches) {
      if (Names(token, name)) return which;
    }
    // "Service" counts only when no registration switch appears anywhere in the list.
    service = service || Names(token, "Service");
  }
  // An empty list, or one without any switch, gives None.
  return service ? Switch::Service : Switch::None;
}

}  // namespace pw::hal::service
