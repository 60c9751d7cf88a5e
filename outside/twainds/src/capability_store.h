// The source's capabilities: current values, the values it offers, and their containers in global memory.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/twain/twain.h"

namespace pw::twainds {

struct Capability {
  std::uint16_t item_type = twain::TWTY_UINT16;
  std::uint32_t current = 0;          // the item's raw 4 bytes (numeric types)
  std::string text;                   // the current text (string types)
  std::vector<std::uint32_t> offered; // answered as an enumeration by MSG_GET
  bool restricted = false;            // a set must name one of `offered`
  bool empty = false;                 // last set was an array without items
};

// A decoded set: what a MSG_SET container carried.
struct CapabilitySet {
  std::uint16_t con_type = 0;
  std::uint16_t item_type = 0;
  bool empty = false;
  std::uint32_t item = 0;
  std::string text;
};

class CapabilityStore {
 public:
  void LoadDefaults();
  Capability* Find(std::uint16_t cap);
  void SetCurrent(std::uint16_t cap, std::uint16_t item_type, std::uint32_t value);
  // The container of a MSG_SET, read with its size checked; nullopt when it cannot be read.
  static std::optional<CapabilitySet> Decode(std::uint16_t con_type, const std::uint8_t* bytes, std::size_t size);
  // Applies a set; a TWAIN condition code (TWCC_SUCCESS when taken).
  std::uint16_t Apply(std::uint16_t cap, const CapabilitySet& set);
  // The container answering MSG_GET (enumeration when values are offered) or
  // MSG_GETCURRENT (one value), as bytes.
  static std::vector<std::uint8_t> Encode(const Capability& cap, bool current_only, std::uint16_t* con_type);

 private:
  std::map<std::uint16_t, Capability> caps_;
};

// Raw 4-byte items of FIX32 values.
std::uint32_t Fix32Item(std::int32_t whole, std::uint16_t frac = 0);
std::int64_t Fix32Value(std::uint32_t item);  // 16.16

}  // namespace pw::twainds
