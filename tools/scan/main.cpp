// pw5150-scan: scans the simulated PW5150's feeder on both sides through the stack and writes the pages as PNG files.
#include <iostream>
#include <string>
#include <vector>

#include "scan_command.h"
#include "scan_interrupt.h"
#include "scan_options.h"

namespace {

// Run before the libraries' static initialisation, which takes tens of
// milliseconds: a SIGINT or SIGTERM from here on waits for the run, which
// tells the user what it ended, in place of ending the process unheard.
[[gnu::section(".preinit_array"), gnu::used]] void (*const kHoldStopSignals)() = &pw::scan::HoldStopSignals;

}  // namespace

int main(int argc, char** argv) {
  std::string error;
  const auto options = pw::scan::ParseScanOptions(std::vector<std::string>(argv + 1, argv + argc), error);
  if (!options) {
    std::cerr << "pw5150-scan: " << error << "\n" << pw::scan::kScanUsage;
    return 2;
  }
  if (options->help) {
    std::cout << pw::scan::kScanUsage;
    return 0;
  }
  return pw::scan::RunScanCommand(*options);
}
