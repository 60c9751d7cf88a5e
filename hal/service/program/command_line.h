// The program's command-line switches: which registration, if any, a run does.
#pragma once

#include <string>
#include <vector>

namespace pw::hal::service {

enum class Switch { None, RegServer, UnregServer, RegServerPerUser, UnregServerPerUser, Service };

// Tokens begin with '-' or '/'; names compare as whole words in any case. The
// first token naming one of the four registration switches decides; "Service"
// counts only when none of them is there.
Switch ParseCommandLine(const std::vector<std::string>& arguments);

// Whether the run asks for the usage ("--help"). Every other word that names
// no switch is passed over and the copy runs, as a service or a bus may start
// it with words of their own.
bool AsksForHelp(const std::vector<std::string>& arguments);

// What the program takes, for --help.
extern const char* const kProgramUsage;

// Whether a token names `name` as a switch ("-Name" or "/Name", any case).
bool HasSwitch(const std::vector<std::string>& arguments, const char* name);

}  // namespace pw::hal::service
