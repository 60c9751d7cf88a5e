// The command line of pw5150-reg: list, get, set and delete through the registry layer.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace pw::reg {

// Runs one command (the arguments after the program name). Exit codes: 0 done,
// 1 the registry refused or lacks what was asked, 2 the command line is wrong
// (usage goes to `err`).
int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

extern const char* const kRegUsage;

}  // namespace pw::reg
