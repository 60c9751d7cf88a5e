// Faults that the simulated PW5150 applies to the next matching commands.
#pragma once

#include <cstdint>
#include <optional>

namespace pw::simscanner {

struct CommandFault {
  enum class Kind : std::uint8_t {
    Sense,  // the command ends with CHECK CONDITION and the given sense
    Short,  // the data phase ends `bytes` early, then the status byte follows
    Slow,   // every bulk read of the command waits `delay_ms` first
    Hold,   // every bulk read of the command waits until the hold is released
  };
  Kind kind = Kind::Sense;
  std::optional<std::uint8_t> opcode;     // match only this opcode
  std::optional<std::uint8_t> data_type;  // READ(10)/SEND(10) only: match this data type
  std::uint32_t count = 1;                // commands it applies to
  std::uint8_t sense_key = 0;
  std::uint16_t asc = 0;                  // additional sense code (high byte) and qualifier
  std::uint32_t bytes = 0;
  std::uint32_t delay_ms = 0;
};

}  // namespace pw::simscanner
