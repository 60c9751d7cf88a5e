// Faults waiting for the next matching commands.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

#include "simscanner/command_fault.h"

namespace pw::simscanner {

class CommandFaults {
 public:
  void Add(const CommandFault& fault);
  // The first waiting fault that matches; each match uses up one of its count.
  std::optional<CommandFault> Take(std::uint8_t opcode, std::optional<std::uint8_t> data_type);
  void Clear() { faults_.clear(); }

 private:
  std::vector<CommandFault> faults_;
};

}  // namespace pw::simscanner
