// The addresses that travel in 32-bit fields of the scan-information record.
#pragma once

#include <cstdint>

namespace pw::qppw5150 {

// A 32-bit field is zero-extended into an address (64-bit callers keep such
// buffers below 2 GiB); a value below 0x10000 is a number, never an address.
inline constexpr std::uint32_t kLowestAddress = 0x10000;

template <typename T>
T* RecordAddress(std::int32_t field) {
  const auto bits = static_cast<std::uint32_t>(field);
  if (bits < kLowestAddress) return nullptr;
  return reinterpret_cast<T*>(static_cast<std::uintptr_t>(bits));
}

}  // namespace pw::qppw5150
