// Reads of the bound INQUIRY cache.
#include "model/inquiry_view.h"

#include <atomic>

namespace pw::engine {

namespace {
// Atomic so that a bind and a read on different threads each see a whole pointer. Only the address
// is held, never the bytes.
std::atomic<const std::uint8_t*> g_cache{nullptr};
}  // namespace

void BindInquiryCache(const std::uint8_t* cache) { g_cache.store(cache); }

std::uint8_t InquiryByte(std::size_t index) {
  const std::uint8_t* cache = g_cache.load();
  return cache && index < kInquiryCacheSize ? cache[index] : 0;
}

std::uint16_t InquiryWord(std::size_t index) {
  // Example: bytes 0x01 and 0x20 give 0x0120.
  return static_cast<std::uint16_t>((InquiryByte(index) << 8) | InquiryByte(index + 1));
}

}  // namespace pw::engine
