// Registering the in-process servers a HAL client creates by class: the in-process HAL and the buffer classes.
#pragma once

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace pw::devinstall {

// Loads `server` and runs its DllRegisterServer; empty, or what failed.
std::string RegisterInprocServer(const std::filesystem::path& server);

// The in-process HAL and the buffer classes beside this program (installed or
// in its build tree).
std::filesystem::path InprocHalLibrary();
std::filesystem::path BufferClassesLibrary();

// "inproc": registers both, as set-up registers them for the HAL's clients
// (the configuration panel, the scan client).
int RegisterInprocServers(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace pw::devinstall
