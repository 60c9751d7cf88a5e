// Low mappings: MAP_32BIT in the 64-bit build (the lowest 2 GiB), any address in the 32-bit one below 2 GiB.
#include "buttonscanapp/low_memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>

namespace pw::buttonscanapp {

namespace {

bool BelowTwoGiB(const void* address, std::size_t size) {
  return reinterpret_cast<std::uintptr_t>(address) + size <= 0x80000000u;
}

}  // namespace

LowMemory::LowMemory(std::size_t size, bool guard_page) {
  const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  const std::size_t usable = (size + page - 1) / page * page;
  mapping_size_ = usable + (guard_page ? page : 0);
#if defined(__x86_64__)
  constexpr int kLow = MAP_32BIT;
#else
  constexpr int kLow = 0;
#endif
  void* mapping = ::mmap(nullptr, mapping_size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | kLow, -1, 0);
  if (mapping == MAP_FAILED) return;
  mapping_ = mapping;
  if (!BelowTwoGiB(mapping, mapping_size_) ||
      (guard_page && ::mprotect(static_cast<std::uint8_t*>(mapping) + usable, page, PROT_NONE) != 0)) {
    return;
  }
  size_ = size;
  // The usable bytes end where the guard page begins.
  data_ = static_cast<std::uint8_t*>(mapping) + (usable - size);
}

LowMemory::~LowMemory() {
  if (mapping_ != nullptr) ::munmap(mapping_, mapping_size_);
}

bool LowMemory::SetText(std::string_view text) {
  if (data_ == nullptr || text.size() + 1 > size_) return false;
  std::memcpy(data_, text.data(), text.size());
  data_[text.size()] = 0;
  return true;
}

}  // namespace pw::buttonscanapp
