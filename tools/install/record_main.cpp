// pw5150-install-record: reads and writes the record of what ./pw5150.sh install made, for the wrapper.
#include <iostream>

#include "record_command.h"

int main(int argc, char** argv) {
  return pw::install::Run(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
