// pw5150-install-record: the wrapper's install and uninstall read and write the install's record through it.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace pw::install {

// Runs one sub-command; returns the exit code (0 done, 1 refused with the
// reasons on `out`, 2 a wrong command line or a file that cannot be read or
// written, named on `err`).
int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace pw::install
