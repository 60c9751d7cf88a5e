// Matches waiting faults against command blocks.
#include "device/command_faults.h"

namespace pw::simscanner {

void CommandFaults::Add(const CommandFault& fault) {
  // A fault with a zero count is dropped and never stored.
  if (fault.count > 0) faults_.push_back(fault);
}

std::optional<CommandFault> CommandFaults::Take(std::uint8_t opcode, std::optional<std::uint8_t> data_type) {
  for (auto it = faults_.begin(); it != faults_.end(); ++it) {
    // An unset opcode or data type matches anything, but a fault that names a data type never
    // matches a command without one.
    if (it->opcode && *it->opcode != opcode) continue;
    if (it->data_type && (!data_type || *it->data_type != *data_type)) continue;
    CommandFault taken = *it;
    // The returned copy holds the count from before this match, and the entry is erased once it is
    // used up.
    if (--it->count == 0) faults_.erase(it);
    return taken;
  }
  return std::nullopt;
}

}  // namespace pw::simscanner
