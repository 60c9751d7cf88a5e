// pw5150-devinstall's HAL commands: a device's program copy of the HAL service, and a private bus to try it on.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace pw::devinstall {

// "hal --instance NNNN [--digit D] [--program PATH] [--local-server]": links
// (or copies) the HAL service program as PW5150HS_<instance>_<digit> in the
// program folder and registers it as a service (-Service), or with
// --local-server as a plain local server (-RegServer).
int InstallHalCopy(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// "bus-config": writes a private bus's configuration under $PW5150_ROOT and
// prints the file and the address clients take from PW5150_BUS_ADDRESS.
int WriteBusConfig(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace pw::devinstall
