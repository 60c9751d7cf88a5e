// Reading a capability container that a source handed back, every length checked against the block's size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "twain_fix32.h"

namespace pw::qppw5150 {

// A locked container block: what the source wrote, and how large the block is.
struct ContainerBlock {
  const std::uint8_t* data = nullptr;
  std::size_t size = 0;
};

// Element width of a numeric item type; 0 for any type above TWTY_FIX32.
std::size_t ElementSize(std::uint16_t item_type);
// One element as a value: signed types sign-extended, unsigned zero-extended,
// TWTY_BOOL as 0 or 1, TWTY_FIX32 fixed. The type must have a width.
TwainFix32 ElementValue(std::uint16_t item_type, const std::uint8_t* bytes);

// Longest list a range may expand to; a longer one answers as a list that cannot grow.
inline constexpr std::size_t kMaxRangeValues = 65536;

// Each returns 0 or a session result; `item_type` is handed out whenever the
// block holds one.
std::uint32_t ReadCurrentValue(std::uint16_t con_type, ContainerBlock block, TwainFix32* value,
                               std::uint16_t* item_type);
std::uint32_t ReadValueList(std::uint16_t con_type, ContainerBlock block, std::vector<TwainFix32>* list,
                            std::uint16_t* item_type);
// A range's list: lower to upper through the current value in steps.
std::uint32_t ExpandRange(TwainFix32 min, TwainFix32 max, TwainFix32 step, TwainFix32 current,
                          std::vector<TwainFix32>* list);

// The text of a TWON_ONEVALUE of a string type, from its third byte.
std::uint32_t ReadOneString(std::uint16_t con_type, ContainerBlock block, std::string* text,
                            std::uint16_t* item_type);
// Every text of a string container; the enumeration's current index (else 0 for
// one value, -1 for an array).
std::uint32_t ReadStringList(std::uint16_t con_type, ContainerBlock block, std::vector<std::string>* list,
                             std::int32_t* current_index, std::uint16_t* item_type);

// Longest text of a string item type (32, 64, 128, 255), 0 for other types.
std::size_t StringLimit(std::uint16_t item_type);

}  // namespace pw::qppw5150
