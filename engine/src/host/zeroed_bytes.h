// Zero-filled byte buffers that cost nothing until their pages are touched.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>

namespace pw::engine {

// Frees what AllocateZeroedBytes made; it also takes over arrays made with
// std::make_unique, so that a holder of either kind is one type.
struct ZeroedBytesDeleter {
  bool from_calloc = false;
  ZeroedBytesDeleter() = default;
  explicit ZeroedBytesDeleter(bool calloc_made) : from_calloc(calloc_made) {}
  ZeroedBytesDeleter(std::default_delete<std::uint8_t[]>) {}  // NOLINT: implicit on purpose
  void operator()(std::uint8_t* bytes) const {
    if (from_calloc) {
      std::free(bytes);
    } else {
      std::default_delete<std::uint8_t[]>()(bytes);
    }
  }
};
using ZeroedBytes = std::unique_ptr<std::uint8_t[], ZeroedBytesDeleter>;

// `size` zero bytes. Large buffers come straight from the system already
// zero, so no byte is written here and a page is only mapped once it is used;
// a value-initialised array would write (and so map) every page at once.
// Throws std::bad_alloc when memory cannot be had.
inline ZeroedBytes AllocateZeroedBytes(std::size_t size) {
  void* bytes = std::calloc(size == 0 ? 1 : size, 1);
  if (bytes == nullptr) throw std::bad_alloc();
  return ZeroedBytes(static_cast<std::uint8_t*>(bytes), ZeroedBytesDeleter(true));
}

}  // namespace pw::engine
