// The capability bits of a scanner model.
#include "model/capability_set.h"

namespace pw::engine {

CapabilitySet::CapabilitySet(std::initializer_list<std::uint32_t> numbers) {
  if (numbers.size() == 0 || *numbers.begin() == 0) return;
  std::uint64_t bits = 0;
  for (std::uint32_t n : numbers) {
    if (n == 0) break;
    // A number past the 8-byte set would land outside it; such a capability
    // cannot be asked for either, so it is left out.
    if (n < kCapabilityCount) bits |= std::uint64_t{1} << n;
  }
  bits_ = bits;
}

bool CapabilitySet::Has(std::uint32_t number) const {
  if (!bits_ || number >= kCapabilityCount) return false;
  return (*bits_ >> number) & 1u;
}

}  // namespace pw::engine
