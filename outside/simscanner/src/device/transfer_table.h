// The READ(10)/SEND(10) data types the simulated PW5150 answers, with the qualifiers
// and lengths it accepts for each.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>

namespace pw::simscanner {

inline constexpr std::uint16_t kDefaultQualifier = 0x0A0D;
inline constexpr std::uint16_t kAnyQualifier = 0xFFFF;  // in the table: not checked

enum class Direction : std::uint8_t { Read, Send };

struct TransferRule {
  std::uint8_t type;
  Direction direction;
  std::uint16_t qualifier;  // kAnyQualifier: any
  std::uint32_t min_length;
  std::uint32_t max_length;
};

enum class RuleMatch : std::uint8_t { Ok, UnknownType, BadQualifier, BadLength };

// Looks the transfer up: Ok when a row has this type, direction and qualifier and
// the length lies within its bounds.
RuleMatch CheckTransfer(std::uint8_t type, Direction direction, std::uint16_t qualifier, std::uint32_t length);

}  // namespace pw::simscanner
