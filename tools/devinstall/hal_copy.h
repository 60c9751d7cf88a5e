// pw5150-devinstall's HAL commands: a device's program copy of the HAL service, and a private bus to try it on.
#pragma once

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace pw::devinstall {

// "hal --instance NNNN [--digit D] [--program PATH] [--local-server]": links
// (or copies) the HAL service program (default: DefaultServiceProgram) as PW5150HS_<instance>_<digit> in the
// program folder and registers it as a service (-Service), or with
// --local-server as a plain local server (-RegServer).
int InstallHalCopy(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// "refresh [--program PATH]": makes every program copy in the program folder
// again from the service program, so that an upgraded stack reaches them.
int RefreshHalCopies(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// The program copies PW5150HS_<instance>_<digit> of one device instance.
std::vector<std::filesystem::path> HalCopiesOf(const std::string& instance);
// Unregisters each copy of the instance (-UnregServer: its service, bus files
// and class keys) and deletes it; what failed goes to `err`. The number of
// copies that could not be removed.
int RemoveHalCopies(const std::string& instance, std::ostream& out, std::ostream& err);

// The folder of the program copies (the "Program Files" folder).
std::filesystem::path ProgramFolder();
// The service program the copies are made from: the installed one beside this
// tool when there is one, else the one of the build tree it came from.
std::filesystem::path DefaultServiceProgram();

// "bus-config": writes a private bus's configuration under $PW5150_ROOT and
// prints the file and the address clients take from PW5150_BUS_ADDRESS.
int WriteBusConfig(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace pw::devinstall
