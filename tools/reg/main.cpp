// pw5150-reg: lists, reads, sets and deletes keys and values of the driver stack's registry.
#include <iostream>

#include "reg_command.h"

int main(int argc, char** argv) {
  return pw::reg::Run(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
