// pw5150-devinstall: installs, lists and removes PW5150 scanners in the registry.
#include <iostream>

#include "command_line.h"

int main(int argc, char** argv) {
  return pw::devinstall::Run(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
