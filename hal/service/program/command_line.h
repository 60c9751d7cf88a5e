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

// What a run is asked for before any switch counts: help ("--help", "-h",
// "-?", "/?"), or nothing the program knows (a token that names none of the
// switches, "Embedding" or "Automation", with which a bus or COM starts a
// server), which is refused with the usage rather than served.
enum class Request { Run, Help, Wrong };
Request CheckArguments(const std::vector<std::string>& arguments, std::string& wrong);

// What the program takes, for --help and a wrong argument.
extern const char* const kProgramUsage;

// Whether a token names `name` as a switch ("-Name" or "/Name", any case).
bool HasSwitch(const std::vector<std::string>& arguments, const char* name);

}  // namespace pw::hal::service
