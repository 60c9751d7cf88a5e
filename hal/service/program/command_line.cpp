// Parsing the program's command-line switches.
#include "command_line.h"

#include <array>
#include <strings.h>
#include <utility>

namespace pw::hal::service {

namespace {

constexpr std::array<std::pair<const char*, Switch>, 4> kRegistrationSwitches = {{
    {"UnregServer", Switch::UnregServer},
    {"RegServer", Switch::RegServer},
    {"UnregServerPerUser", Switch::UnregServerPerUser},
    {"RegServerPerUser", Switch::RegServerPerUser},
}};

bool Names(const std::string& token, const char* name) {
  return token.size() > 1 && (token[0] == '-' || token[0] == '/') && strcasecmp(token.c_str() + 1, name) == 0;
}

}  // namespace

bool HasSwitch(const std::vector<std::string>& arguments, const char* name) {
  for (const auto& token : arguments) {
    if (Names(token, name)) return true;
  }
  return false;
}

Switch ParseCommandLine(const std::vector<std::string>& arguments) {
  bool service = false;
  for (const auto& token : arguments) {
    for (const auto& [name, which] : kRegistrationSwitches) {
      if (Names(token, name)) return which;
    }
    service = service || Names(token, "Service");
  }
  return service ? Switch::Service : Switch::None;
}

}  // namespace pw::hal::service
