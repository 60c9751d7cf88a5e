// The INQUIRY data of the open scanner, as the model reads it for its alignments and descriptor.
//
// The engine keeps the INQUIRY cache with the rest of its state; it binds the
// cache here once, and the model reads through it. Unbound, every byte reads 0.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pw::engine {

inline constexpr std::size_t kInquiryCacheSize = 160;

// `cache` must hold kInquiryCacheSize bytes and outlive its use; null unbinds.
void BindInquiryCache(const std::uint8_t* cache);

// Byte `index` of the cache (0 past its end or when unbound).
std::uint8_t InquiryByte(std::size_t index);
// The big-endian word at `index`, `index + 1`.
std::uint16_t InquiryWord(std::size_t index);

}  // namespace pw::engine
