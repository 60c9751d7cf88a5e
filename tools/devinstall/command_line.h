// The command line of pw5150-devinstall.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace pw::devinstall {

// Runs one command (the arguments after the program name). Exit codes: 0 done,
// 1 the command failed, 2 the command line is wrong (usage goes to `err`).
int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace pw::devinstall
