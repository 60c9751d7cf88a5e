// CapabilitySet: the 64 capability bits of a scanner model.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>

namespace pw::engine {

inline constexpr std::uint32_t kCapabilityCount = 64;

class CapabilitySet {
 public:
  // Numbers up to the first 0 are set (the model lists end with 0); an empty
  // list makes no set at all, which answers false for every number.
  explicit CapabilitySet(std::initializer_list<std::uint32_t> numbers);
  CapabilitySet() = default;

  bool Has(std::uint32_t number) const;
  bool exists() const { return bits_.has_value(); }
  std::uint64_t bits() const { return bits_.value_or(0); }

 private:
  std::optional<std::uint64_t> bits_;
};

}  // namespace pw::engine
